/*
 * Reads the sales report's rows through the sale::sql helpers: the operators to choose from, the
 * coupons of a filter and one operator's name. lista builds its WHERE clause step by step. A
 * condition and its bound value are added only for the filters that are set, so placeholders and
 * values stay in the same order.
 */
#include "backoffice/till/relatoriovendasstore.h"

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
    // Both ends of the period are inclusive, since the query uses between.
    QVariantList valores{f.inicio, f.fim};
    if (f.situacao != SituacaoVendas::Todas) {
        sql += QStringLiteral("and V.CANCELADO = ? ");
        // Ativas binds 0 and Canceladas binds 1; Todas adds no condition.
        valores << (f.situacao == SituacaoVendas::Canceladas ? 1 : 0);
    }
    if (f.operador) {
        sql += QStringLiteral("and V.COD_OPERADOR = ? ");
        valores << *f.operador;
    }
    // A NULL OFFLINE counts as 0, so only OFFLINE 2 rows are dropped. "order by 2 desc" sorts on
    // the second column, V.CODIGO.
    sql += QStringLiteral("and coalesce(V.OFFLINE, 0) <> 2 order by 2 desc");
    QList<CupomRelatorio> out;
    for (const QSqlRecord &r : sale::sql::leLinhas(m_db, sql, valores, INT_MAX)) {
        CupomRelatorio c;
        // Columns are read by position, in the select's order. A missing customer or operator name
        // becomes "", and NULL codes read 0.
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
    // Reads at most one row; an unknown code reads as an empty string.
    return sale::sql::leLinha(m_db, QStringLiteral("select INFO1 from ADM where CODIGO = ?"), {codigo}, 1)
        .value(0)
        .toString();
}

} // namespace corvane::backoffice::till
