/*
 * Holds the sale screen's registry: commands keyed by their Comando value, and lists of screen
 * steps keyed by MomentoTela. Session steps and questions are forwarded to pontosSessao().
 * Function steps are wrapped in PassoTelaPorFuncao, so both forms of registraPasso feed one list.
 * executaComando and executaPassos run copies of what is registered.
 */
#include "sale/ui/janelasvenda.h"

namespace corvane::sale {

namespace {

// Adapts a plain function to the PassoTela interface.
class PassoTelaPorFuncao : public PassoTela
{
public:
    explicit PassoTelaPorFuncao(std::function<void(TfrmVenda &)> passo) : m_passo(std::move(passo)) {}
    void executa(TfrmVenda &tela) override { m_passo(tela); }

private:
    std::function<void(TfrmVenda &)> m_passo;
};

} // namespace

void JanelasVenda::registraComando(Comando comando, std::function<void(TfrmVenda &)> acao)
{
    // QHash::insert replaces any earlier action for the same command.
    m_comandos.insert(int(comando), std::move(acao));
}

bool JanelasVenda::temComando(Comando comando) const
{
    // True even for an empty function, which executaComando still refuses to run.
    return m_comandos.contains(int(comando));
}

bool JanelasVenda::executaComando(Comando comando, TfrmVenda &tela) const
{
    const auto it = m_comandos.constFind(int(comando));
    if (it == m_comandos.constEnd() || !it.value())
        return false;
    // A copy: the action may register or remove commands while it runs.
    const std::function<void(TfrmVenda &)> acao = it.value();
    acao(tela);
    return true;
}

void JanelasVenda::registraPasso(MomentoTela momento, std::shared_ptr<PassoTela> passo)
{
    // A null step is dropped, so executaPassos never dereferences null.
    if (passo)
        m_passos[int(momento)].append(std::move(passo));
}

void JanelasVenda::registraPasso(MomentoTela momento, std::function<void(TfrmVenda &)> passo)
{
    if (passo)
        registraPasso(momento, std::make_shared<PassoTelaPorFuncao>(std::move(passo)));
}

bool JanelasVenda::temPasso(MomentoTela momento) const
{
    // value() returns an empty list for a moment never registered, without adding it to the hash.
    return !m_passos.value(int(momento)).isEmpty();
}

int JanelasVenda::executaPassos(MomentoTela momento, TfrmVenda &tela) const
{
    // A copy: a step may register others while it runs; they run from the next time on.
    const QList<std::shared_ptr<PassoTela>> passos = m_passos.value(int(momento));
    for (const std::shared_ptr<PassoTela> &p : passos)
        p->executa(tela);
    return int(passos.size());
}

void JanelasVenda::limpa()
{
    m_comandos.clear();
    m_passos.clear();
    // The session's steps and answers go too, so a test starts from nothing.
    pontosSessao().limpa();
}

JanelasVenda &janelasVenda()
{
    // One registry for the whole process, created on first use.
    static JanelasVenda registro;
    return registro;
}

} // namespace corvane::sale
