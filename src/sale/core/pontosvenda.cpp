/*
 * Stores the session's plug-in steps, as lists of shared step objects keyed by moment, and its
 * answers, keyed by question type. A plain function is wrapped into a step object so both
 * registraPasso overloads feed one list, and pontosSessao hands every caller the same registry.
 */
#include "sale/core/pontosvenda.h"

namespace corvane::sale {

namespace {

class PassoPorFuncao : public PassoSessao
{
public:
    explicit PassoPorFuncao(std::function<void(SessaoVenda &)> passo) : m_passo(std::move(passo)) {}
    void executa(SessaoVenda &sessao) override { m_passo(sessao); }

private:
    std::function<void(SessaoVenda &)> m_passo;
};

} // namespace

void PontosSessao::registraPasso(MomentoSessao momento, std::shared_ptr<PassoSessao> passo)
{
    // A null step is dropped rather than stored, so executaPassos only ever calls stored steps.
    if (passo)
        m_passos[int(momento)].append(std::move(passo));
}

void PontosSessao::registraPasso(MomentoSessao momento, std::function<void(SessaoVenda &)> passo)
{
    if (passo)
        registraPasso(momento, std::make_shared<PassoPorFuncao>(std::move(passo)));
}

bool PontosSessao::temPasso(MomentoSessao momento) const
{
    return !m_passos.value(int(momento)).isEmpty();
}

int PontosSessao::executaPassos(MomentoSessao momento, SessaoVenda &sessao) const
{
    // A copy: a step may register others while it runs; they run from the next time on.
    const QList<std::shared_ptr<PassoSessao>> passos = m_passos.value(int(momento));
    for (const std::shared_ptr<PassoSessao> &p : passos)
        p->executa(sessao);
    return int(passos.size());
}

void PontosSessao::limpa()
{
    // Answers are cleared too, so afterwards every question is unanswered.
    m_passos.clear();
    m_respostas.clear();
}

PontosSessao &pontosSessao()
{
    static PontosSessao pontos;
    return pontos;
}

} // namespace corvane::sale
