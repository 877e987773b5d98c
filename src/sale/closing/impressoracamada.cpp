#include "sale/closing/impressoracamada.h"

#include "core/money.h"
#include "devices/printer/camadaimpressao.h"
#include "sale/store/impressorastore.h"
#include "sale/store/sqlvenda.h"

namespace corvane::sale {

void ImpressoraCamada::preparaVenda(const VendaFechamento &venda, double totalCrediario)
{
    devices::DadosVendaImpressao d;
    // The lines add up in cents: SUBTOTAL less the discount line plus the surcharge line (and a
    // delivery's fee) is TOTAL, what was charged. The item discounts, which the closing shows as
    // the coupon's discount when no promotion is, were already out of the coupon's total, and
    // come back into SUBTOTAL. SUBTOTAL is made from TOTAL back, never from the items' sum with
    // its third decimal rounded on its own: so on a till of three decimals it is the note's
    // products' value, as the DANFE prints it.
    const double descontoLinha =
        venda.descontoPromocao > 0 ? venda.descontoPromocao : venda.descontoItens + venda.descontoFechamento;
    d.SubtotalVenda = core::emCentavos(venda.totalPagar - venda.taxaCobrada() - venda.acrescimoFechamento)
                      + core::emCentavos(descontoLinha);
    d.TotalPagar = venda.totalPagar;
    d.TaxaEntrega = venda.taxaCobrada();
    d.ValorCrediario = totalCrediario;
    devices::setFonteDadosVenda([d] { return d; });
}

QString ImpressoraCamada::ImprimeTotais(const QString &tipo, const QString &unidade, double valor)
{
    return devices::ImprimeTotais(m_porta, tipo, unidade, valor);
}

QString ImpressoraCamada::ImprimeFormaPagamento(const QString &forma, double valor)
{
    return devices::ImprimeFormaPagamento(m_porta, forma, valor);
}

QString ImpressoraCamada::ImprimeFechamento(const QString &mensagem, double pago, double troco)
{
    return devices::ImprimeFechamento(m_porta, mensagem, pago, troco);
}

QString ImpressoraCamada::ImprimeCentralizado(const QString &texto)
{
    return devices::ImprimeCentralizado(m_porta, texto);
}

QString ImpressoraCamada::ImprimeTexto(const QStringList &linhas)
{
    devices::TImpressao *impressora = devices::CriaImpressora();
    if (!imprime())
        return RespostaImpressoraOK;
    QList<devices::LinhaImpressao> job;
    for (const QString &l : linhas)
        job << devices::LinhaImpressao{l, devices::Esquerda};
    devices::UsaPorta(*impressora, m_porta);
    QString erro;
    if (!impressora->ImprimeLinhas(job, &erro))
        return erro;
    return RespostaImpressoraOK;
}

QString ImpressoraCamada::ImprimeDocumento(const QStringList &linhas)
{
    return devices::ImprimeDocumento(m_porta, linhas);
}

bool ImpressoraCamada::imprime() const
{
    return m_tipo == core::NaoFiscal;
}

bool ImpressoraCamada::iniciaTrabalho()
{
    if (!imprime())
        return false;
    devices::CriaImpressora()->IniciaTrabalho();
    return true;
}

QString ImpressoraCamada::concluiTrabalho(bool imprimir)
{
    devices::TImpressao *impressora = devices::CriaImpressora();
    if (!imprimir) {
        impressora->DescartaTrabalho();
        return RespostaImpressoraOK;
    }
    devices::UsaPorta(*impressora, m_porta);
    QString erro;
    return impressora->ConcluiTrabalho(&erro) ? RespostaImpressoraOK : erro;
}

QString ImpressoraCamada::AvancaPapel()
{
    return devices::AvancaPapel(m_porta);
}

QString AbreGaveta(QSqlDatabase db, int codCaixa, const QString &portaGaveta)
{
    QString modelo;
    try {
        modelo = ImpressoraStore(db).modeloImpressora(codCaixa);
    } catch (const sql::ErroBanco &e) {
        return e.message();
    }
    return devices::AbrirGaveta(portaGaveta, modelo);
}

} // namespace corvane::sale
