#include "platform/database/sql.h"

#include "platform/database/firebird.h"

#include <QSqlError>

namespace corvane::db::sql {

namespace {

void exigeAberta(QSqlDatabase db)
{
    if (!db.isOpen())
        throw DatabaseError{QStringLiteral("Banco de dados local não conectado.")};
}

} // namespace

QSqlQuery prepara(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError{q.lastError().text()};
    for (const QVariant &v : valores)
        q.addBindValue(v);
    return q;
}

QSqlQuery executa(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    QSqlQuery q = prepara(db, sql, valores);
    if (!q.exec())
        throw DatabaseError{q.lastError().text()};
    return q;
}

void executaEmTransacao(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    Transaction t(db);
    if (!t.isActive())
        throw DatabaseError{t.lastError()};
    {
        QSqlQuery q = executa(db, sql, valores);
        q.finish();
    }
    if (!t.commit())
        throw DatabaseError{t.lastError()};
}

QList<QSqlRecord> leLinhas(QSqlDatabase db, const QString &sql, const QVariantList &valores, int maximo)
{
    exigeAberta(db);
    Transaction t(db);
    if (!t.isActive())
        throw DatabaseError{t.lastError()};
    QList<QSqlRecord> linhas;
    {
        QSqlQuery q = executa(db, sql, valores);
        while (linhas.size() < maximo && q.next())
            linhas << q.record();
        q.finish();
    }
    t.commit();
    return linhas;
}

QVariantList leLinha(QSqlDatabase db, const QString &sql, const QVariantList &valores, int colunas)
{
    const QList<QSqlRecord> linhas = leLinhas(db, sql, valores, 1);
    QVariantList valoresLidos;
    for (int i = 0; i < colunas; ++i)
        valoresLidos << (linhas.isEmpty() ? QVariant() : linhas.first().value(i));
    return valoresLidos;
}

} // namespace corvane::db::sql
