// The program's one statement helper: every value bound, every failure a db::DatabaseError
// carrying the driver's text. A store builds its statements on these.
#pragma once

#include "platform/database/erro.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlError;

namespace corvane::db::sql {

// Prepares a forward-only statement and binds `valores` to it, in order.
QSqlQuery prepara(QSqlDatabase db, const QString &sql, const QVariantList &valores);

// Prepares and runs a statement inside the caller's transaction.
QSqlQuery executa(QSqlDatabase db, const QString &sql, const QVariantList &valores);

// Runs one statement in a transaction of its own, committed when it ran.
void executaEmTransacao(QSqlDatabase db, const QString &sql, const QVariantList &valores);

// Up to `maximo` rows, read in a short transaction of its own.
QList<QSqlRecord> leLinhas(QSqlDatabase db, const QString &sql, const QVariantList &valores, int maximo);

// The first `colunas` values of the first row (NULLs when there is no row), read in a short
// transaction of its own.
QVariantList leLinha(QSqlDatabase db, const QString &sql, const QVariantList &valores, int colunas);

// Opens `db` when it is closed (a connection that cannot open throws).
void abre(QSqlDatabase &db);

// Every row of `sql` handed to `linha`, read in a short transaction of its own on `db`, opened
// when it was closed.
void le(QSqlDatabase db, const QString &sql, const QVariantList &valores,
        const std::function<void(const QSqlQuery &)> &linha);

// One conditioned update in a transaction of its own (`db` opened when closed); the rows it
// changed. A concurrent update of the row (another terminal's transaction not yet settled) is
// waited out, a bounded number of times, and the update tried again.
int atualizaCondicionado(QSqlDatabase db, const QString &sql, const QVariantList &valores);

// Whether the driver's error is a lock conflict with another transaction.
bool conflito(const QSqlError &erro);

} // namespace corvane::db::sql
