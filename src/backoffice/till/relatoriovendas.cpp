#include "backoffice/till/relatoriovendas.h"

#include "core/money.h"
#include "platform/core/paths.h"
#include "report/dataset.h"
#include "sale/store/sqlvenda.h"

#include <QSqlRecord>

#include <climits>

namespace corvane::backoffice::till {

QList<Operador> RelatorioVendasStore::operadores() const
{
    QList<Operador> out;
    for (const QSqlRecord &r : sale::sql::leLinhas(
             m_db, QStringLiteral("select CODIGO, INFO1 from ADM where INFO3 = '3' order by INFO1, CODIGO"), {}, INT_MAX))
        out << Operador{r.value(0).toInt(), r.value(1).toString()};
    return out;
}

QList<CupomRelatorio> RelatorioVendasStore::lista(const FiltroVendas &f) const
{
    // A consumer sale names no customer and an operator's row may be gone: both stay listed.
    QString sql = QStringLiteral(
        "select V.DATA, V.CODIGO, V.CANCELADO, V.NUMERO, V.NFCE_NUM, V.NFCE_SERIE, V.COD_CLIENTE, C.NOME, "
        "coalesce(V.VALOR_TOTAL, 0), V.COD_SUP_AUT, coalesce(V.VALOR_PAGO, 0), coalesce(V.VALOR_TROCO, 0), "
        "coalesce(V.VALOR_DESCONTO, 0), coalesce(V.VALOR_ACRESCIMO, 0), OP.INFO1 "
        "from CUPOM V left join CLIENTE C on C.CODIGO = V.COD_CLIENTE "
        "left join ADM OP on V.COD_OPERADOR = OP.CODIGO "
        "where V.DATA between ? and ? ");
    QVariantList valores{f.inicio, f.fim};
    if (f.situacao != SituacaoVendas::Todas) {
        sql += QStringLiteral("and V.CANCELADO = ? ");
        valores << (f.situacao == SituacaoVendas::Canceladas ? 1 : 0);
    }
    if (f.operador) {
        sql += QStringLiteral("and V.COD_OPERADOR = ? ");
        valores << *f.operador;
    }
    sql += QStringLiteral("and coalesce(V.OFFLINE, 0) <> 2 order by 2 desc");
    QList<CupomRelatorio> out;
    for (const QSqlRecord &r : sale::sql::leLinhas(m_db, sql, valores, INT_MAX)) {
        CupomRelatorio c;
        c.data = r.value(0).toDate();
        c.codigo = r.value(1).toString();
        c.cancelado = r.value(2).toInt();
        c.numero = r.value(3).toString();
        c.nfceNum = r.value(4).toInt();
        c.nfceSerie = r.value(5).toInt();
        c.codCliente = r.value(6).toInt();
        c.nomeCliente = r.value(7).toString();
        c.valorTotal = r.value(8).toDouble();
        c.codSupAut = r.value(9).toInt();
        c.valorPago = r.value(10).toDouble();
        c.valorTroco = r.value(11).toDouble();
        c.valorDesconto = r.value(12).toDouble();
        c.valorAcrescimo = r.value(13).toDouble();
        c.operador = r.value(14).toString();
        out << c;
    }
    return out;
}

QString RelatorioVendasStore::nomeOperador(int codigo) const
{
    return sale::sql::leLinha(m_db, QStringLiteral("select INFO1 from ADM where CODIGO = ?"), {codigo}, 1)
        .value(0)
        .toString();
}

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
    for (int i = 0; i < cupons.size();) {
        int fim = i;
        double totalDia = 0;
        int ticketsDia = 0;
        while (fim < cupons.size() && cupons[fim].data == cupons[i].data) {
            if (cupons[fim].cancelado != 1) {
                totalDia = core::arredondaABNT(totalDia + cupons[fim].valorTotal, 2);
                ++ticketsDia;
            }
            ++fim;
        }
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
            ds.set(QStringLiteral("NOME"), c.nomeCliente.isEmpty() ? QStringLiteral("CONSUMIDOR") : c.nomeCliente);
            ds.set(QStringLiteral("VALOR_TOTAL"), c.valorTotal);
            ds.set(QStringLiteral("COD_SUP_AUT"), c.codSupAut);
            ds.set(QStringLiteral("VALOR_PAGO"), c.valorPago);
            ds.set(QStringLiteral("VALOR_TROCO"), c.valorTroco);
            ds.set(QStringLiteral("VALOR_DESCONTO"), c.valorDesconto);
            ds.set(QStringLiteral("VALOR_ACRESCIMO"), c.valorAcrescimo);
            ds.set(QStringLiteral("INFO1"), c.operador);
            ds.set(QStringLiteral("InicioDia"), k == i ? 1 : 0);
            ds.set(QStringLiteral("FimDia"), k == fim - 1 ? 1 : 0);
            ds.set(QStringLiteral("TotalDia"), totalDia);
            ds.set(QStringLiteral("TicketsDia"), ticketsDia);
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
    r.loadFromFile(programPath(QStringLiteral("Report/Vendas.fr3")));
    r.enableDataSet(&ds);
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
    r.clearDataSets();
    return r.prepared();
}

} // namespace corvane::backoffice::till
