/*
 * Runs the sale's parameterised statements. executa prepares, binds and executes one statement.
 * leLinhas runs it in a short transaction of its own and copies a capped number of records.
 * leLinha narrows that to the first row's columns.
 */
#include "sale/store/sqlvenda.h"

#include "platform/database/firebird.h"

#include <QSqlError>

namespace corvane::sale::sql {

QSqlQuery executa(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A failed prepare or exec throws ErroBanco with the driver's text, so a caller never receives
    // an unexecuted query.
    if (!q.prepare(sql))
        throw ErroBanco{q.lastError().text()};
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw ErroBanco{q.lastError().text()};
    return q;
}

QList<QSqlRecord> leLinhas(QSqlDatabase db, const QString &sql, const QVariantList &valores, int maximo)
{
    if (!db.isOpen())
        throw ErroBanco{QStringLiteral("Banco de dados local não conectado.")};
    db::Transaction t(db);
    if (!t.isActive())
        throw ErroBanco{t.lastError()};
    QList<QSqlRecord> linhas;
    {
        QSqlQuery q = executa(db, sql, valores);
        // Checking the size before next() fetches no row past `maximo`.
        while (linhas.size() < maximo && q.next())
            linhas << q.record();
        // The cursor is released before the commit.
        q.finish();
    }
    t.commit();
    return linhas;
}

QVariantList leLinha(QSqlDatabase db, const QString &sql, const QVariantList &valores, int colunas)
{
    const QList<QSqlRecord> linhas = leLinhas(db, sql, valores, 1);
    QVariantList valoresLidos;
    // A missing row still yields `colunas` null values, so callers may index them unchecked; with
    // no row and 3 columns, three invalid QVariants come back.
    for (int i = 0; i < colunas; ++i)
        valoresLidos << (linhas.isEmpty() ? QVariant() : linhas.first().value(i));
    return valoresLidos;
}

} // namespace corvane::sale::sql
