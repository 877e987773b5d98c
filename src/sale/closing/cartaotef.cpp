/*
 * ClienteCartaoTEF runs a sale's card payments through a tef::ClienteTEF: paga for each card, the
 * first one opening the transaction, then confirma or desfaz for all cards of a sequential, each
 * of which ends the transaction through encerra. Built over a TEFPrincipal, it also copies each
 * operation's date and time onto it and adds to its acquirer totals, which encerra clears.
 * cartaoDeVendaGravada looks a sequential up among a stored sale's pending confirmations, and
 * ImpressoraComprovanteTEF prints card receipts through the receipt report when one is given,
 * passing all else to the base printer.
 */
#include "sale/closing/cartaotef.h"

#include "core/relogio.h"
#include "devices/tef/comprovantetef.h"
#include "devices/tef/principaltef.h"

namespace corvane::sale {

namespace {

// A return field holding an amount ("1,50" or "1.50"); 0 when empty or not a number.
double valorDoCampo(const QString &campo)
{
    bool ok = false;
    // "1,50" parses as 1.5; text that is not a number gives 0 rather than failing.
    const double v = QString(campo).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

ClienteCartaoTEF::ClienteCartaoTEF(tef::ClienteTEF *cliente, std::function<QString()> sequencial)
    : m_cliente(cliente), m_sequencial(std::move(sequencial))
{
}

// The sequence is read from the principal at each call, so the principal must outlive this object.
ClienteCartaoTEF::ClienteCartaoTEF(tef::TEFPrincipal &principal)
    : m_cliente(&principal.EasyTEF())
    , m_principal(&principal)
    , m_sequencial([&principal] { return principal.GetSequencial(); })
{
}

TransacaoCartao ClienteCartaoTEF::paga(const QString &sequencial, int indice, int quantidade, double valor)
{
    // Cards count from 1; only the first opens the transaction, later cards join it.
    if (indice == 1) {
        m_cliente->iniciarTransacaoTEF();
        // A cancel pressed after the last dialogue asked for it must not stop this payment.
        if (m_principal)
            m_principal->SetInterromperFluxo(false);
    }
    m_cliente->setNumeroDeCartoes(quantidade);
    // One timestamp serves the call, the fields here and the principal, so all three match.
    const QDateTime t = core::agora();
    data = t.date();
    hora = t.time();
    if (m_principal) {
        m_principal->data = data;
        m_principal->hora = hora;
    }
    QString erro;
    const int codigo = m_cliente->executarFuncaoSiTef(tef::FuncaoSiTef::fcsPadrao, sequencial.toLatin1(), erro,
                                                      QStringLiteral("TEF"), QStringLiteral("{TipoTratamento=4}"),
                                                      hora, data, valor);
    TransacaoCartao r;
    r.aprovada = m_cliente->transacaoAprovada();
    if (!r.aprovada) {
        // The client's error text is preferred; otherwise the message for the returned code.
        r.mensagem = !erro.isEmpty() ? erro : tef::RetornoCliSiTef::mensagem(codigo);
        return r;
    }
    // Kept until the card is confirmed or undone; a stop before that leaves it to the next start.
    tef::GravaPendenteTEF(sequencial, data, hora);
    const tef::RetornosPadrao retornos = m_cliente->retornosPadrao();
    if (m_principal) {
        // Added across the cards of one attempt until encerra clears them.
        m_principal->totalDescontoCielo += valorDoCampo(retornos.valorCampo4029());
        m_principal->totalSaqueCielo += valorDoCampo(retornos.valorCampo130());
        m_principal->bufferInfoTransacoesTEF << retornos.valorCampo133() + QLatin1Char(';') + retornos.valorCampo134();
    }
    const QString modalidade = retornos.valorCampo100().left(2);
    // The first two characters of field 100: "01" gives 1, "02" gives 2, anything else 0.
    r.modalidade = modalidade == QLatin1String("01") ? 1 : modalidade == QLatin1String("02") ? 2 : 0;
    r.autorizacao = retornos.valorCampo133() + QLatin1Char(';') + retornos.valorCampo134();
    // Fields 133 (NSU), 134 (authorisation, as the receipt shows it) and 131 (the institution
    // that processed it), with the moment the transaction was asked for.
    r.nsu = retornos.valorCampo133();
    r.codigoAutorizacao = retornos.valorCampo134();
    r.rede = retornos.valorCampo(131);
    r.momento = QDateTime(data, hora);
    return r;
}

void ClienteCartaoTEF::confirma(const QString &sequencial, int quantidade)
{
    const QDateTime t = core::agora();
    // More than one card takes the multi-card confirmation for the whole sequential.
    if (quantidade > 1)
        m_cliente->confirmacaoVendaImpressaoCupomMultiplosCartoes(sequencial.toLatin1(), 0, t.time(), t.date());
    else
        m_cliente->confirmacaoVendaImpressaoCupom(sequencial.toLatin1(), 0, t.time(), t.date());
    // Confirmed: the next start has nothing of these cards to resolve.
    tef::LimpaPendenteTEF(sequencial);
    encerra();
}

void ClienteCartaoTEF::desfaz(const QString &sequencial, int quantidade)
{
    const QDateTime t = core::agora();
    if (quantidade > 1)
        m_cliente->naoConfirmacaoVendaImpressaoCupomMultiplosCartoes(sequencial.toLatin1(), 0, t.time(), t.date());
    else
        m_cliente->naoConfirmacaoVendaImpressaoCupom(sequencial.toLatin1(), 0, t.time(), t.date());
    // The pending record is cleared after an undo as well, so the next start does not act on these
    // cards again.
    tef::LimpaPendenteTEF(sequencial);
    encerra();
}

void ClienteCartaoTEF::encerra()
{
    m_cliente->finalizarTransacaoTEF();
    if (m_principal) {
        // Reset so the next sale's cards add from zero.
        m_principal->totalDescontoCielo = 0;
        m_principal->totalSaqueCielo = 0;
    }
}

bool cartaoDeVendaGravada(GravacaoVenda &gravacao, const QString &sequencial)
{
    // An empty sequential never matches a stored card.
    if (sequencial.isEmpty())
        return false;
    for (const CartaoRegistrado &c : gravacao.confirmacoesPendentes())
        if (c.sequencial == sequencial)
            return true;
    return false;
}

ImpressoraComprovanteTEF::ImpressoraComprovanteTEF(ImpressoraFechamento *base,
                                                   tef::ComprovanteTEFImpressao *comprovante, tef::TelaTEF *tela)
    : m_base(base), m_comprovante(comprovante), m_tela(tela)
{
}

QString ImpressoraComprovanteTEF::ImprimeComprovanteTEF(const QStringList &linhas)
{
    // Without a receipt report the base printer prints the lines.
    if (!m_comprovante)
        return m_base->ImprimeComprovanteTEF(linhas);
    if (m_tela)
        m_tela->Imprime_display(QStringLiteral("Aguarde Impressão..."), Qt::white);
    const QString modelo = tef::ModeloComprovanteTEF();
    if (m_tela)
        m_tela->Imprime_display(QStringLiteral("Imprimindo Cupom TEF..."), Qt::white);
    // The lines are joined into one text and printed as one copy; an empty answer means success
    // and becomes RespostaImpressoraOK.
    const QString falha = m_comprovante->imprimir(modelo, linhas.join(QLatin1Char('\n')), 1);
    return falha.isEmpty() ? RespostaImpressoraOK : falha;
}

} // namespace corvane::sale
