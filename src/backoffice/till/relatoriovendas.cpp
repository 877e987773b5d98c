/*
 * Turns the sales report's coupon rows into the "Vendas" data set and prepares the report template
 * over it. Rows are walked in the list's order and split into runs of equal date. Each row carries
 * marks for the first and last row of its run, plus the run's total and count of active coupons.
 * Running totals of active coupons and the cancelled total become quoted report variables. The
 * data set is local to the call: it is detached after prepare, and the prepared report is what
 * gets returned.
 */
#include "backoffice/till/relatoriovendas.h"

#include "core/money.h"
#include "platform/core/paths.h"
#include "report/dataset.h"

namespace corvane::backoffice::till {

// Each addition is rounded to 2 places, so the sum is rounded at every step rather than once at
// the end.
double totalCancelado(const QList<CupomRelatorio> &cupons)
{
    double total = 0;
    for (const CupomRelatorio &c : cupons)
        if (c.cancelado == 1)
            total = core::arredondaABNT(total + c.valorTotal, 2);
    return total;
}

report::PreparedReport preparaRelatorioVendas(const QList<CupomRelatorio> &cupons, const CabecalhoVendas &cab)
{
    using report::FieldType;
    report::DataSet ds(QStringLiteral("Vendas"));
    ds.defineFields({{QStringLiteral("DATA"), FieldType::DateTime, 0},
                     {QStringLiteral("CODIGO"), FieldType::Text, 50},
                     {QStringLiteral("CANCELADO"), FieldType::Integer, 0},
                     {QStringLiteral("NUMERO"), FieldType::Text, 12},
                     {QStringLiteral("NFCE_NUM"), FieldType::Integer, 0},
                     {QStringLiteral("NFCE_SERIE"), FieldType::Integer, 0},
                     {QStringLiteral("COD_CLIENTE"), FieldType::Integer, 0},
                     {QStringLiteral("NOME"), FieldType::Text, 60},
                     {QStringLiteral("VALOR_TOTAL"), FieldType::Float, 0},
                     {QStringLiteral("COD_SUP_AUT"), FieldType::Integer, 0},
                     {QStringLiteral("VALOR_PAGO"), FieldType::Float, 0},
                     {QStringLiteral("VALOR_TROCO"), FieldType::Float, 0},
                     {QStringLiteral("VALOR_DESCONTO"), FieldType::Float, 0},
                     {QStringLiteral("VALOR_ACRESCIMO"), FieldType::Float, 0},
                     {QStringLiteral("INFO1"), FieldType::Text, 40},
                     // The day groups, in the list's order: the first and last row of a day,
                     // and the day's total and count of active coupons.
                     {QStringLiteral("InicioDia"), FieldType::Integer, 0},
                     {QStringLiteral("FimDia"), FieldType::Integer, 0},
                     {QStringLiteral("TotalDia"), FieldType::Float, 0},
                     {QStringLiteral("TicketsDia"), FieldType::Integer, 0}});
    double descontos = 0, acrescimos = 0, total = 0;
    int tickets = 0;
    // Days are runs of consecutive rows with the same date, not a sort. A date that comes back
    // after another date starts a second group of its own.
    for (int i = 0; i < cupons.size();) {
        int fim = i;
        double totalDia = 0;
        int ticketsDia = 0;
        // The first pass over the run counts only active coupons (CANCELADO other than 1).
        // Example: rows of 10.00, 5.50 and a cancelled 3.00 on one date give TotalDia 15.50 and
        // TicketsDia 2.
        while (fim < cupons.size() && cupons[fim].data == cupons[i].data) {
            if (cupons[fim].cancelado != 1) {
                totalDia = core::arredondaABNT(totalDia + cupons[fim].valorTotal, 2);
                ++ticketsDia;
            }
            ++fim;
        }
        // The second pass writes every row of the run, cancelled ones included, and each row
        // repeats the day's sums.
        for (int k = i; k < fim; ++k) {
            const CupomRelatorio &c = cupons[k];
            ds.append();
            ds.set(QStringLiteral("DATA"), c.data.startOfDay());
            ds.set(QStringLiteral("CODIGO"), c.codigo);
            ds.set(QStringLiteral("CANCELADO"), c.cancelado);
            ds.set(QStringLiteral("NUMERO"), c.numero);
            ds.set(QStringLiteral("NFCE_NUM"), c.nfceNum);
            ds.set(QStringLiteral("NFCE_SERIE"), c.nfceSerie);
            ds.set(QStringLiteral("COD_CLIENTE"), c.codCliente);
            // A coupon with no customer name, as the left join gives for a consumer sale, is shown
            // as "CONSUMIDOR".
            ds.set(QStringLiteral("NOME"), c.nomeCliente.isEmpty() ? QStringLiteral("CONSUMIDOR") : c.nomeCliente);
            ds.set(QStringLiteral("VALOR_TOTAL"), c.valorTotal);
            ds.set(QStringLiteral("COD_SUP_AUT"), c.codSupAut);
            ds.set(QStringLiteral("VALOR_PAGO"), c.valorPago);
            ds.set(QStringLiteral("VALOR_TROCO"), c.valorTroco);
            ds.set(QStringLiteral("VALOR_DESCONTO"), c.valorDesconto);
            ds.set(QStringLiteral("VALOR_ACRESCIMO"), c.valorAcrescimo);
            ds.set(QStringLiteral("INFO1"), c.operador);
            // Example: a day of three rows writes InicioDia 1, 0, 0 and FimDia 0, 0, 1. A one-row
            // day gets 1 in both.
            ds.set(QStringLiteral("InicioDia"), k == i ? 1 : 0);
            ds.set(QStringLiteral("FimDia"), k == fim - 1 ? 1 : 0);
            ds.set(QStringLiteral("TotalDia"), totalDia);
            ds.set(QStringLiteral("TicketsDia"), ticketsDia);
            // The report totals skip cancelled coupons, the same as the day sums; cancelled
            // coupons are summed apart by totalCancelado.
            if (c.cancelado != 1) {
                descontos = core::arredondaABNT(descontos + c.valorDesconto, 2);
                acrescimos = core::arredondaABNT(acrescimos + c.valorAcrescimo, 2);
                total = core::arredondaABNT(total + c.valorTotal, 2);
                ++tickets;
            }
        }
        i = fim;
    }

    report::Report r;
    // The template is read from the program folder on every call.
    r.loadFromFile(programPath(QStringLiteral("Report/Vendas.fr3")));
    r.enableDataSet(&ds);
    // Every variable is set as a single-quoted text, amounts included, each already formatted as
    // "R$ " plus two decimals.
    const auto aspas = [](const QString &t) { return QLatin1Char('\'') + t + QLatin1Char('\''); };
    const auto moeda = [](double v) { return QStringLiteral("R$ ") + core::formataValor(v, 2); };
    r.setVariable(QStringLiteral("titulo"), aspas(QStringLiteral("Relatório de Vendas")));
    r.setVariable(QStringLiteral("operador"), aspas(QStringLiteral("Operador: ") + cab.operador));
    r.setVariable(QStringLiteral("situacao"), aspas(QStringLiteral("Situação: ") + cab.situacao));
    r.setVariable(QStringLiteral("periodo"), aspas(QStringLiteral("Período: ") + cab.inicio.toString(QStringLiteral("dd/MM/yy"))
                                                   + QStringLiteral(" à ") + cab.fim.toString(QStringLiteral("dd/MM/yy"))));
    r.setVariable(QStringLiteral("totalcancelado"), aspas(moeda(totalCancelado(cupons))));
    r.setVariable(QStringLiteral("totaldescontos"), aspas(moeda(descontos)));
    r.setVariable(QStringLiteral("totalacrescimos"), aspas(moeda(acrescimos)));
    r.setVariable(QStringLiteral("totalvendas"), aspas(moeda(total)));
    r.setVariable(QStringLiteral("tickets"), aspas(QString::number(tickets)));
    r.prepare();
    // ds is a local of this function, so it is detached once prepare has used it and before it
    // goes out of scope.
    r.clearDataSets();
    return r.prepared();
}

} // namespace corvane::backoffice::till
