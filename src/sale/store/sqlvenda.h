// Small helpers for the sale's statements: every value is bound, every failure becomes an
// ErroBanco carrying the driver's text.
#pragma once

#include "platform/database/erro.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace corvane::sale::sql {

// The program's one database error (platform/database/erro.h).
using ErroBanco = db::DatabaseError;

// Prepares and runs a statement inside the caller's transaction.
QSqlQuery executa(QSqlDatabase db, const QString &sql, const QVariantList &valores);

// The first `colunas` values of the first row (NULLs when there is no row), read in a short
// transaction of its own.
QVariantList leLinha(QSqlDatabase db, const QString &sql, const QVariantList &valores, int colunas);

// Up to `maximo` rows, read in a short transaction of its own.
QList<QSqlRecord> leLinhas(QSqlDatabase db, const QString &sql, const QVariantList &valores, int maximo);


// The one rule for a product the sale may sell and the searches may list: SITUACAO 1 marks an
// inactive product, and a product whose situation was never set (NULL) is not offered either.
inline const QString FiltroProdutoAtivo = QStringLiteral(" AND SITUACAO IS NOT NULL AND SITUACAO <> 1");

} // namespace corvane::sale::sql
