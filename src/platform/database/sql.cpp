/*
 * Thin statement helpers over QSqlQuery that turn every prepare, exec or open failure into a
 * DatabaseError carrying the driver's text. prepara binds values by position, executa runs inside
 * whatever transaction the caller holds, and the readers and executaEmTransacao wrap executa in
 * inTransaction so each call gets a short transaction of its own. atualizaCondicionado drives its
 * own Transaction so it can roll back and retry when conflito classifies the driver's error as a
 * lock conflict.
 */
#include "platform/database/sql.h"

#include "platform/database/firebird.h"

#include <QSqlError>
#include <QThread>

namespace corvane::db::sql {

namespace {

// Only leLinhas, and leLinha through it, call this; they throw on a closed connection, while le
// and atualizaCondicionado open it through abre.
void exigeAberta(QSqlDatabase db)
{
    if (!db.isOpen())
        throw DatabaseError{QStringLiteral("Banco de dados local não conectado.")};
}

constexpr int TentativasConflito = 20;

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
    inTransaction(db, [&] { executa(db, sql, valores).finish(); });
}

QList<QSqlRecord> leLinhas(QSqlDatabase db, const QString &sql, const QVariantList &valores, int maximo)
{
    exigeAberta(db);
    return inTransaction(db, [&] {
        QList<QSqlRecord> linhas;
        QSqlQuery q = executa(db, sql, valores);
        // The size test comes first, so reaching maximo stops before next() fetches another row; a
        // maximo of zero or less returns an empty list without reading any row.
        while (linhas.size() < maximo && q.next())
            linhas << q.record();
        q.finish();
        return linhas;
    });
}

QVariantList leLinha(QSqlDatabase db, const QString &sql, const QVariantList &valores, int colunas)
{
    const QList<QSqlRecord> linhas = leLinhas(db, sql, valores, 1);
    QVariantList valoresLidos;
    for (int i = 0; i < colunas; ++i)
        valoresLidos << (linhas.isEmpty() ? QVariant() : linhas.first().value(i));
    return valoresLidos;
}

bool conflito(const QSqlError &erro)
{
    const QString texto = erro.text().toLower();
    return texto.contains(QLatin1String("deadlock")) || texto.contains(QLatin1String("conflict"))
           || erro.nativeErrorCode() == QLatin1String("-913");
}

void abre(QSqlDatabase &db)
{
    if (!db.isOpen() && !db.open())
        throw DatabaseError(db.lastError().text());
}

void le(QSqlDatabase db, const QString &sql, const QVariantList &valores,
        const std::function<void(const QSqlQuery &)> &linha)
{
    abre(db);
    inTransaction(db, [&] {
        QSqlQuery q = executa(db, sql, valores);
        while (q.next())
            linha(q);
        q.finish();
    });
}

int atualizaCondicionado(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    abre(db);
    QString ultimo;
    for (int tentativa = 1; tentativa <= TentativasConflito; ++tentativa) {
        Transaction t(db);
        t.requireActive();
        QSqlQuery q = prepara(db, sql, valores);
        if (!q.exec()) {
            const QSqlError erro = q.lastError();
            t.rollback();
            if (!conflito(erro))
                throw DatabaseError(erro.text());
            ultimo = erro.text();
            // The pause grows by 10 ms per attempt and caps at 100 ms: 10, 20 ... 100 ms, then 100
            // ms for attempts 11 to 20, about 1.55 s of waiting before giving up.
            QThread::msleep(qMin(10 * tentativa, 100));
            continue;
        }
        const int linhas = q.numRowsAffected();
        q.finish();
        t.commit();
        return linhas;
    }
    // Reached only after all 20 attempts hit a conflict; the text is the last conflict's message.
    throw DatabaseError(ultimo);
}

} // namespace corvane::db::sql
