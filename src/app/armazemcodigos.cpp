/*
 * Hands out codes from the C000000 sequence table, with one UPDATE ... RETURNING per attempt in
 * its own transaction.
 */
#include "app/armazemcodigos.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QSqlQuery>
#include <QThread>

namespace corvane::app {

namespace {

bool conflitoConcorrente(const db::DatabaseError &erro)
{
    // Only the lowered message text is checked, so any error whose text mentions a deadlock or a
    // conflict is retried.
    const QString text = erro.message().toLower();
    // Firebird's -913 reads "deadlock" and "update conflicts with concurrent update".
    return text.contains(QLatin1String("deadlock")) || text.contains(QLatin1String("conflict"));
}

} // namespace

std::optional<qint64> ArmazemCodigos::avanca(const QString &codigo)
{
    QString ultimoErro;
    for (int tentativa = 1; tentativa <= MaximoTentativas; ++tentativa) {
        db::Transaction transaction(m_db);
        if (!transaction.isActive())
            throw db::DatabaseError(transaction.lastError());
        QSqlQuery query;
        try {
            query = db::sql::executa(
                m_db,
                QStringLiteral("UPDATE C000000 SET SEQUENCIA = CASE WHEN SEQUENCIA > 0 THEN SEQUENCIA + 1 ELSE 2 END "
                               "WHERE CODIGO = ? RETURNING OLD.SEQUENCIA, NEW.SEQUENCIA"),
                {codigo});
        } catch (const db::DatabaseError &e) {
            transaction.rollback();
            if (conflitoConcorrente(e)) {
                ultimoErro = e.message();
                // Waits 5 ms, then 10 ms and so on, capped at 50 ms from the tenth attempt, before
                // trying again.
                QThread::msleep(qMin(5 * tentativa, 50));
                continue;
            }
            throw;
        }
        // With no matching row the statement still answers one row of NULLs.
        if (!query.next() || query.value(1).isNull()) {
            query.finish();
            transaction.rollback();
            return std::nullopt;
        }
        const QVariant anterior = query.value(0);
        query.finish();
        // A failed commit is retried like a conflict, and its error is kept for the final throw.
        if (!transaction.commit()) {
            ultimoErro = transaction.lastError();
            continue;
        }
        // The old value is the code handed out: a row holding 7 answers 7 and then holds 8; a NULL
        // row answers 0 and then holds 2.
        return anterior.isNull() ? 0 : anterior.toLongLong();
    }
    // Reached only when all MaximoTentativas attempts ended in a conflict or a failed commit;
    // carries the last of those messages.
    throw db::DatabaseError(ultimoErro);
}

} // namespace corvane::app
