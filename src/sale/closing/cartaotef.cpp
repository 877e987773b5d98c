#include "sale/closing/cartaotef.h"

namespace corvane::sale {

ClienteCartaoTEF::ClienteCartaoTEF(tef::ClienteTEF *cliente, std::function<QString()> sequencial,
                                   std::function<QDateTime()> relogio)
    : m_cliente(cliente), m_sequencial(std::move(sequencial)), m_relogio(std::move(relogio))
{
}

TransacaoCartao ClienteCartaoTEF::paga(const QString &sequencial, int indice, int quantidade, double valor)
{
    if (indice == 1)
        m_cliente->iniciarTransacaoTEF();
    m_cliente->setNumeroDeCartoes(quantidade);
    const QDateTime t = agora();
    QString erro;
    const int codigo = m_cliente->executarFuncaoSiTef(tef::FuncaoSiTef::fcsPadrao, sequencial.toLatin1(), erro,
                                                      QStringLiteral("TEF"), QStringLiteral("{TipoTratamento=4}"),
                                                      t.time(), t.date(), valor);
    TransacaoCartao r;
    r.aprovada = m_cliente->transacaoAprovada();
    if (!r.aprovada) {
        r.mensagem = !erro.isEmpty() ? erro : tef::RetornoCliSiTef::mensagem(codigo);
        return r;
    }
    const tef::RetornosPadrao retornos = m_cliente->retornosPadrao();
    const QString modalidade = retornos.valorCampo100().left(2);
    r.modalidade = modalidade == QLatin1String("01") ? 1 : modalidade == QLatin1String("02") ? 2 : 0;
    r.autorizacao = retornos.valorCampo133() + QLatin1Char(';') + retornos.valorCampo134();
    return r;
}

void ClienteCartaoTEF::confirma(const QString &sequencial, int quantidade)
{
    const QDateTime t = agora();
    if (quantidade > 1)
        m_cliente->confirmacaoVendaImpressaoCupomMultiplosCartoes(sequencial.toLatin1(), 0, t.time(), t.date());
    else
        m_cliente->confirmacaoVendaImpressaoCupom(sequencial.toLatin1(), 0, t.time(), t.date());
    m_cliente->finalizarTransacaoTEF();
}

void ClienteCartaoTEF::desfaz(const QString &sequencial, int quantidade)
{
    const QDateTime t = agora();
    if (quantidade > 1)
        m_cliente->naoConfirmacaoVendaImpressaoCupomMultiplosCartoes(sequencial.toLatin1(), 0, t.time(), t.date());
    else
        m_cliente->naoConfirmacaoVendaImpressaoCupom(sequencial.toLatin1(), 0, t.time(), t.date());
    m_cliente->finalizarTransacaoTEF();
}

} // namespace corvane::sale
