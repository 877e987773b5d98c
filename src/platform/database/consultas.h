// Reading one row of the local or the shop's database the way the application frame does it:
// bound values, a short transaction of its own, driver failures raised as db::DatabaseError.
#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

namespace corvane::db {

// The first row of `sql` run with `valores` bound by position, inside its own transaction that
// is committed before returning. `achou` tells whether there was a row; only then does the
// record carry its values (otherwise it holds the column names with null values). Throws
// db::DatabaseError when the transaction cannot start or the statement fails.
QSqlRecord primeiraLinha(QSqlDatabase db, const QString &sql, const QVariantList &valores, bool &achou);

// A text column's value: NULL reads as empty, bytes (a column without a character set) as UTF-8.
QString texto(const QVariant &valor);

} // namespace corvane::db
