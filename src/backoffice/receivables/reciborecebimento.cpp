/*
 * Prints what a recorded receipt of instalments hands the customer and records it in the local
 * database. ImprimeReciboPagamento takes a document number and records a non-fiscal row whose
 * VALOR is the cash that entered the drawer. It then prints the lines that LinhasReciboPagamento
 * builds on the given port, and records a second row for the management report with a GNF number
 * of its own. ImprimeComprovanteRecebimento fills the designed template's five variables and
 * writes its bytes once per copy, answering the first error. Printer replies only reach the log,
 * while errors from the number sequence or the rows leave the function.
 */
#include "backoffice/receivables/reciborecebimento.h"
#include "core/relogio.h"

#include "devices/printer/textoimpressora.h"
#include "sale/core/chavecupom.h"
#include "backoffice/till/operacoescaixa.h"
#include "backoffice/receivables/extenso.h"
#include "core/money.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/core/paths.h"
#include "platform/ports/portwriter.h"
#include "report/escpos.h"
#include "report/reporterror.h"
#include "sale/ui/janelascliente.h"

#include <QLocale>
#include <QTime>

#include <algorithm>

namespace corvane::backoffice::receivables {

namespace {

QString tracejado()
{
    // A 48-character separator line, used between every section of the receipt.
    return QString(48, QLatin1Char('-'));
}

QString valorColuna(double v, int largura)
{
    // The amount with two decimals, padded with spaces to `largura` characters so the totals line
    // up in one column.
    return devices::AlinhaTexto(core::formataValor(v, 2), largura, QStringLiteral(" "), 1);
}

QTime agora()
{
    // Milliseconds are dropped, so the recorded hour holds whole seconds only.
    const QTime t = core::agora().time();
    return QTime(t.hour(), t.minute(), t.second());
}

} // namespace

QStringList LinhasReciboPagamento(const DadosReciboPagamento &d, const QString &extenso)
{
    QStringList l;
    l << QStringLiteral("<e>   RECIBO DE PAGAMENTO</e>") << tracejado()
      << QStringLiteral("Cliente: <b>") + d.nome.left(38) + QStringLiteral("</b>")
      << QStringLiteral("CPF: <b>") + d.cpf + QStringLiteral("</b>") << tracejado()
      << QStringLiteral("Recebemos do cliente acima informado, a importância de <b>(") + extenso +
             QStringLiteral(")</b> referente ao recebimento da(s) prestação(ões) abaixo relacionada(s):")
      << tracejado() << QStringLiteral("Vencimento  Cupom      Documento      Valor - R$") << tracejado();
    for (const Parcela &p : d.parcelas) {
        // Only rows the operator marked (filtro 1) are listed; the other rows of the searched list
        // carry no part of this payment.
        if (p.filtro != 1)
            continue;
        // Each row has the due date, the sale code padded with zeros to 6, the document padded to
        // 10, and the current value in a 12-character column.
        l << p.dataVencimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") +
                 devices::AlinhaTexto(p.codVenda, 6, QStringLiteral("0"), 1) + QStringLiteral("    ") +
                 devices::AlinhaTexto(p.documento, 10, QStringLiteral(" "), 0) + QStringLiteral("    ") +
                 valorColuna(p.valorAtual, 12);
    }
    l << tracejado();
    l << QStringLiteral("                                TOTAL:") + valorColuna(d.liquido, 10);
    l << QStringLiteral("                             DESCONTO:") + valorColuna(d.desconto, 10);
    l << QStringLiteral("                            ACRESCIMO:") + valorColuna(d.juros, 10);
    l << QStringLiteral("                            PAGAMENTO:") + valorColuna(d.recebido, 10);
    // What is still owed, clamped at zero. With a total of 150.00, a payment of 100.00 prints
    // 50.00, and a payment of 200.00 prints 0.00 rather than a negative change.
    l << QStringLiteral("                             RESTANTE:")
             + valorColuna(std::max(0.0, core::arredondaABNT(d.total - d.recebido, 2)), 10);
    // The credit line appears only when part of the payment was kept as credit; a zero credit
    // prints nothing.
    if (d.credito > 0)
        l << QStringLiteral("                              CREDITO:") + valorColuna(d.credito, 10);
    l << tracejado() << QStringLiteral("Para maior clareza firmamos o presente.         ") << QString();
    // The date is written in Portuguese words, so the day and month names follow the pt_BR locale
    // whatever the system locale is.
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    l << ptBR.toString(d.hoje, QStringLiteral("dddd, d 'de' MMMM 'de' yyyy")) + QStringLiteral(".");
    l << QString() << QString() << QString() << tracejado()
      << QStringLiteral("          Assinatura do Funcionário");
    return l;
}

void ImprimeReciboPagamento(PostoCaixa &posto, QSqlDatabase local, const QString &porta,
                            const DadosReciboPagamento &d)
{
    const core::ConfiguracaoTerminal &t = posto.terminal();
    core::EstadoCaixa &c = posto.caixa();
    // The number is taken before anything else. The receipt row's code is built from the till
    // series and this number, and the report row later points back to it as its COO.
    c.NumeroCupom = proximoNumero(local);

    RegistroNaoFiscal r;
    r.codigo = sale::ChaveCupom(t.SerieCaixa, c.NumeroCupom);
    r.ecf = QStringLiteral("NAO FISCAL");
    r.data = c.DataMovimento;
    r.hora = agora();
    r.indice = t.TotalizadorNFRecebimento;
    r.descricao = t.NomeTotalizadorNFRecebimento;
    // What entered the drawer, not the amount due: a partial receipt adds only what was paid,
    // the change given back is not in the drawer, and a cheque, a card or a bank deposit is no
    // cash.
    r.valor = core::arredondaABNT(d.dinheiroNoCaixa, 2);
    // Null variants of the column's type: these fields of the receipt row hold no value. The
    // report row below sets GRG to an empty string instead.
    r.grg = QVariant(QMetaType::fromType<QString>());
    r.cdc = QVariant(QMetaType::fromType<QString>());
    r.denominacao = QStringLiteral("CN");
    r.codVendedor = posto.sessao().CodUsuario;
    r.codCaixa = QVariant(QMetaType::fromType<int>());
    r.codOperador = QVariant(QMetaType::fromType<int>());
    gravaNaoFiscal(local, r);

    QString erro;
    // The paid amount in words. A conversion error is only logged, and the receipt still prints
    // with whatever text came back.
    const QString extenso = ValorExtenso(d.recebido, &erro);
    if (!erro.isEmpty())
        registraLog(QStringLiteral("Recibo de pagamento: ") + erro);
    // One job that ends with the paper cut: the customer takes the receipt away, and nothing
    // printed next runs onto it.
    const QString resposta = devices::ImprimeDocumento(porta, LinhasReciboPagamento(d, extenso), false);
    // Any reply other than RespostaOK is logged only. The rows already recorded stay, and the
    // report row is still written.
    if (resposta != QLatin1String(devices::RespostaOK))
        registraLog(QStringLiteral("Recibo de pagamento não impresso: ") + resposta);

    // The report record takes a non-fiscal counter of its own.
    RegistroNaoFiscal rg = r;
    rg.hora = agora();
    rg.indice = QStringLiteral("RG");
    rg.descricao = QStringLiteral("RELATÓRIO GERENCIAL");
    rg.valor = 0;
    rg.coo = c.NumeroCupom;
    rg.gnf = proximoNumero(local);
    rg.grg = QString();
    rg.denominacao = QStringLiteral("RG");
    gravaNaoFiscal(local, rg);
}

QString ImprimeComprovanteRecebimento(const QString &porta, const DadosComprovante &d, int copias)
{
    try {
        // The template receives the customer, the moment, the operator, the PDV number and the
        // amount, formatted as "R$ " with two decimals.
        const report::PreparedReport preparado =
            sale::preparaRelatorio(programPath(QStringLiteral("Report/ComprovanteDeRecebimento.fr3")),
                                   {{QStringLiteral("cliente"), d.cliente},
                                    {QStringLiteral("datahora"), d.momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
                                    {QStringLiteral("operador"), d.operador},
                                    {QStringLiteral("pdv"), QString::number(d.pdv)},
                                    {QStringLiteral("valor"), QStringLiteral("R$ ") + core::formataValor(d.valor, 2)}});
        const QByteArray bytes = report::receiptBytes(preparado);
        // An empty port falls back to LPT1.
        const QString destino = porta.isEmpty() ? QStringLiteral("LPT1") : porta;
        // One job per copy. The first port that refuses stops the loop and returns its error;
        // copies already sent stay printed. A count of zero prints nothing and answers empty.
        for (int i = 0; i < copias; ++i) {
            QString erro;
            if (!ports::writePortJob(destino, bytes, &erro))
                return erro;
        }
        return QString();
    } catch (const report::ReportError &e) {
        return e.message();
    }
}

} // namespace corvane::backoffice::receivables
