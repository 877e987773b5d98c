/*
 * Reads the payment-form report's rows in a single query. It takes the payments of the terminal's
 * uncancelled coupons and of its NAO_FISCAL records, merges them, and sums them per form, type and
 * day, rounding each sum to two places.
 */
#include "backoffice/till/meiospagamentostore.h"

#include "core/money.h"
#include "sale/store/sqlvenda.h"

#include <QSqlRecord>

#include <climits>

namespace corvane::backoffice::till {

QList<LinhaMeioPagamento> MeiosPagamentoStore::lista(const QDate &inicio, const QDate &fim,
                                                     const QString &serieCaixa) const
{
    // UNION ALL: each payment row counts, also when another one has the same form, type, day
    // and amount.
    const QString sql = QStringLiteral(
        "select FORMA, TIPO, DATA, sum(VALOR) from ("
        " select f.FORMA, f.TIPO, f.VALOR, c.DATA from CUPOM_FORMA f join CUPOM c on f.COD_CUPOM = c.CODIGO"
        "  where c.ECF = ? and c.DATA between ? and ? and c.CANCELADO = 0"
        " union all"
        " select f.FORMA, f.TIPO, f.VALOR, n.DATA from CUPOM_FORMA f join NAO_FISCAL n on f.COD_CUPOM = n.CODIGO"
        "  where n.ECF = ? and n.DATA between ? and ?"
        ") group by FORMA, TIPO, DATA order by FORMA, TIPO, DATA");
    QList<LinhaMeioPagamento> out;
    // The six values follow the placeholders in order: series, start and end for the coupon
    // branch, then the same three for the NAO_FISCAL branch.
    for (const QSqlRecord &r :
         sale::sql::leLinhas(m_db, sql, {serieCaixa, inicio, fim, serieCaixa, inicio, fim}, INT_MAX))
        out << LinhaMeioPagamento{r.value(0).toString(), r.value(1).toString(), r.value(2).toDate(),
                                  core::arredondaABNT(r.value(3).toDouble(), 2)};
    return out;
}

} // namespace corvane::backoffice::till
