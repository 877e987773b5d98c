#include "sale/ui/janelasvenda.h"

namespace corvane::sale {

void JanelasVenda::registraComando(Comando comando, std::function<void(TfrmVenda &)> acao)
{
    m_comandos.insert(int(comando), std::move(acao));
}

bool JanelasVenda::temComando(Comando comando) const
{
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

void JanelasVenda::limpa()
{
    *this = JanelasVenda();
}

JanelasVenda &janelasVenda()
{
    static JanelasVenda registro;
    return registro;
}

} // namespace corvane::sale
