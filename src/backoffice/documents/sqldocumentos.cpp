/*
 * Runs the shop server's statements through Qt SQL in short transactions. Reads hand each row to a
 * callback. Conditioned updates retry on lock conflicts with growing pauses, and a claim counts as
 * won only when exactly one row changed. DAV numbering draws a number and writes it in one
 * transaction, then reads the stored number back when the write matched no row.
 */
#include "backoffice/documents/sqldocumentos.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"

#include <QSqlError>
#include <QThread>
#include <QVariant>

namespace corvane::backoffice::documents::sql {

namespace {

using db::DatabaseError;

// Attempts before giving up. With the pause of min(10 × attempt, 100) ms, twenty conflicts wait
// 550 + 10 × 100 = 1550 ms in all before the throw.
constexpr int TentativasConflito = 20;

} // namespace

bool conflito(const QSqlError &erro)
{
    // Lower-cased so that "Deadlock" or "update conflicts" match whatever the driver's casing.
    const QString texto = erro.text().toLower();
    return texto.contains(QLatin1String("deadlock")) || texto.contains(QLatin1String("conflict"))
           || erro.nativeErrorCode() == QLatin1String("-913");
}

void abre(QSqlDatabase &db)
{
    if (!db.isOpen() && !db.open())
        throw db::DatabaseError(db.lastError().text());
}

void le(QSqlDatabase db, const QString &sql, const QVariantList &valores,
        const std::function<void(const QSqlQuery &)> &linha)
{
    abre(db);
    db::Transaction t(db);
    if (!t.isActive())
        throw db::DatabaseError(t.lastError());
    // A statement failure inside executa propagates out of le before the commit below is reached.
    QSqlQuery q = executa(db, sql, valores);
    while (q.next())
        linha(q);
    // The result set is released before the commit, so the transaction ends with no open cursor.
    q.finish();
    t.commit();
}

int atualizaCondicionado(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    abre(db);
    QString ultimo;
    // Each attempt opens a fresh transaction, so a retry sees the other till's settled update: its
    // condition then matches no row and the claim is lost, not repeated.
    for (int tentativa = 1; tentativa <= TentativasConflito; ++tentativa) {
        db::Transaction t(db);
        if (!t.isActive())
            throw db::DatabaseError(t.lastError());
        QSqlQuery q = prepara(db, sql, valores);
        if (!q.exec()) {
            const QSqlError erro = q.lastError();
            t.rollback();
            // Only lock conflicts are retried; any other failure throws at once.
            if (!conflito(erro))
                throw db::DatabaseError(erro.text());
            ultimo = erro.text();
            // Attempt 3 sleeps 30 ms; from attempt 10 on, every pause is 100 ms.
            QThread::msleep(qMin(10 * tentativa, 100));
            continue;
        }
        const int linhas = q.numRowsAffected();
        q.finish();
        if (!t.commit())
            throw db::DatabaseError(t.lastError());
        return linhas;
    }
    // All attempts conflicted: the last conflict's text is thrown.
    throw db::DatabaseError(ultimo);
}

Reivindicacao reivindica(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    // Zero rows and more than one row both count as Tomada.
    return atualizaCondicionado(db, sql, valores) == 1 ? Reivindicacao::Ganha : Reivindicacao::Tomada;
}

QString novoNumeroDav(QSqlDatabase db)
{
    // Neither opens the connection nor starts a transaction; both are the caller's.
    QSqlQuery n = executa(db, QStringLiteral("EXECUTE PROCEDURE SPCODIGO_DAV"), {});
    if (!n.next())
        throw db::DatabaseError(QStringLiteral("SPCODIGO_DAV não respondeu."));
    const QString numero =
        QStringLiteral("9000") + QString::number(n.value(0).toLongLong()).rightJustified(6, QLatin1Char('0'));
    n.finish();
    return numero;
}

QString numeraDav(QSqlDatabase db, const QString &atualiza, const QString &consulta, const QString &codigo,
                  bool *novo)
{
    *novo = false;
    abre(db);
    db::Transaction t(db);
    if (!t.isActive())
        throw db::DatabaseError(t.lastError());
    // A number is drawn even when the document is already numbered; the update then leaves it
    // unused.
    const QString numero = novoNumeroDav(db);
    QSqlQuery u = executa(db, atualiza, {numero, codigo});
    // Zero rows means the document already had a number, written by another till or an earlier
    // run.
    const bool gravado = u.numRowsAffected() == 1;
    u.finish();
    if (!t.commit())
        throw db::DatabaseError(t.lastError());
    if (gravado) {
        *novo = true;
        return numero;
    }
    QString atual;
    // Read in a separate transaction after the commit. With no row, an empty string is returned
    // with *novo false; with several, the last one wins.
    le(db, consulta, {codigo}, [&](const QSqlQuery &q) { atual = q.value(0).toString().trimmed(); });
    return atual;
}

ItemDocumento itemDaLinha(const QSqlQuery &q)
{
    ItemDocumento i;
    // Trimmed before conversion; a non-numeric code gives 0.
    i.codproduto = q.value(0).toString().trimmed().toInt();
    i.produto = q.value(1).toString();
    i.unidade = q.value(2).toString();
    i.cst = q.value(3).toString();
    i.aliquota = q.value(4).toDouble();
    i.codbarra = q.value(5).toString();
    i.qtde = q.value(6).toDouble();
    i.unitario = q.value(7).toDouble();
    i.total = q.value(8).toDouble();
    return i;
}

} // namespace corvane::backoffice::documents::sql
