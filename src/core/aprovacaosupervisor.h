// Supervisor approval: the one way the program asks a supervisor to approve an action
// (cancelling an item, a discount, opening the drawer, leaving the main window, entering the
// back office).
//
// Plain classes ask through this interface and never open a window themselves. The
// supervisor password form is the program's implementation (app/aprovacaoformulario.h, which
// also answers which implementation is in use); tests script their own with
// AprovacaoPorFuncao. An approval counts for the request it answers only: every request asks
// again.
#pragma once

#include <QString>

#include <functional>

namespace corvane::core {

class AprovacaoSupervisor
{
public:
    virtual ~AprovacaoSupervisor() = default;
    // True when a supervisor approved `acao` (the action as the operator reads it) now.
    virtual bool aprova(const QString &acao) = 0;
};

// The approval installed in place of the program's own (nullptr: none; the program then uses
// the supervisor password form).
AprovacaoSupervisor *aprovacaoInstalada();
// Installs `aprovacao` (not owned); nullptr gives the program's own back.
void setAprovacaoSupervisor(AprovacaoSupervisor *aprovacao);

// An approval answered by a function (tests script their answers with it).
class AprovacaoPorFuncao : public AprovacaoSupervisor
{
public:
    explicit AprovacaoPorFuncao(std::function<bool(const QString &acao)> resposta) : m_resposta(std::move(resposta))
    {
    }
    bool aprova(const QString &acao) override { return m_resposta ? m_resposta(acao) : false; }

private:
    std::function<bool(const QString &)> m_resposta;
};

// Installs an approval for as long as it lives.
class UsaAprovacao
{
public:
    explicit UsaAprovacao(AprovacaoSupervisor &aprovacao) { setAprovacaoSupervisor(&aprovacao); }
    ~UsaAprovacao() { setAprovacaoSupervisor(nullptr); }
    UsaAprovacao(const UsaAprovacao &) = delete;
    UsaAprovacao &operator=(const UsaAprovacao &) = delete;
};

} // namespace corvane::core
