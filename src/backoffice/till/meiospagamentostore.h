// The payment-form report's statement: the amounts received per payment form, document type
// and day over a period (every payment row counts: two equal payments are two payments).
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace corvane::backoffice::till {

struct LinhaMeioPagamento
{
    QString forma;
    QString tipo;
    QDate data;
    double total = 0;
};

// Throws db::DatabaseError with the driver's text.
class MeiosPagamentoStore
{
public:
    explicit MeiosPagamentoStore(QSqlDatabase db) : m_db(db) {}

    // The payments of this terminal's active coupons (dated by the coupon) and of its supplies
    // (NAO_FISCAL rows, dated by the record) in the period, summed by form, type and day and
    // ordered so.
    QList<LinhaMeioPagamento> lista(const QDate &inicio, const QDate &fim, const QString &serieCaixa) const;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::backoffice::till
