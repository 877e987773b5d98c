/*
 * Advances a named counter row of C000000 on the server and answers its previous value, retrying
 * when concurrent transactions collide. avanca opens a transaction for each attempt and calls
 * avancaNaTransacao, which does the increment in one UPDATE with RETURNING. A conflict in the
 * statement sleeps briefly and retries, a failed commit retries at once, and any other statement
 * error propagates.
 */
#include "platform/database/codigosservidor.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QSqlQuery>
#include <QThread>

namespace corvane::db {

namespace {

bool conflitoConcorrente(const DatabaseError &erro)
{
    const QString text = erro.message().toLower();
    // Firebird's -913 reads "deadlock" and "update conflicts with concurrent update".
    return text.contains(QLatin1String("deadlock")) || text.contains(QLatin1String("conflict"));
}

} // namespace

std::optional<qint64> CodigosServidor::avancaNaTransacao(const QString &codigo)
{
    // SEQUENCIA 7 becomes 8 and 7 is answered; 0, a negative value or NULL becomes 2, and NULL is
    // answered as 0.
    QSqlQuery query = sql::executa(
        m_db,
        QStringLiteral("UPDATE C000000 SET SEQUENCIA = CASE WHEN SEQUENCIA > 0 THEN SEQUENCIA + 1 ELSE 2 END "
                       "WHERE CODIGO = ? RETURNING OLD.SEQUENCIA, NEW.SEQUENCIA"),
        {codigo});
    // With no matching row the statement still answers one row of NULLs.
    if (!query.next() || query.value(1).isNull()) {
        // finish releases the statement before the transaction commits or rolls back.
        query.finish();
        return std::nullopt;
    }
    const QVariant anterior = query.value(0);
    query.finish();
    return anterior.isNull() ? 0 : anterior.toLongLong();
}

std::optional<qint64> CodigosServidor::avanca(const QString &codigo)
{
    QString ultimoErro;
    for (int tentativa = 1; tentativa <= MaximoTentativas; ++tentativa) {
        Transaction transaction(m_db);
        transaction.requireActive();
        std::optional<qint64> anterior;
        try {
            anterior = avancaNaTransacao(codigo);
        } catch (const DatabaseError &e) {
            transaction.rollback();
            if (conflitoConcorrente(e)) {
                ultimoErro = e.message();
                // Waits 5 ms after the first attempt, 10 ms after the second, and so on up to 50
                // ms.
                QThread::msleep(qMin(5 * tentativa, 50));
                continue;
            }
            throw;
        }
        // No row has that code, so nothing changed and another attempt would not help.
        if (!anterior) {
            transaction.rollback();
            return std::nullopt;
        }
        try {
            transaction.commit();
        } catch (const DatabaseError &e) {
            ultimoErro = e.message(); // tried again, as a conflict in the statement is
            continue;
        }
        return anterior;
    }
    // Reached only when every attempt ended in a conflict or a failed commit; the last message is
    // kept.
    throw DatabaseError(ultimoErro);
}

} // namespace corvane::db
