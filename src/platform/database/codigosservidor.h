// The codes of the shop server's numbered tables: their sequence table C000000 (CODIGO = the
// table's number as text, SEQUENCIA = the next number to hand out), shared by every subsystem
// that numbers a server row.
//
// One statement updates the row and reads its previous value (UPDATE ... RETURNING), so two
// terminals asking at the same moment never get the same code: the second waits for the first's
// row lock.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::db {

class CodigosServidor
{
public:
    explicit CodigosServidor(QSqlDatabase db) : m_db(std::move(db)) {}

    // Advances the row of `codigo` (SEQUENCIA + 1, or 2 when it held 0 or less or NULL) inside
    // the caller's transaction and answers the value it held before (0 for NULL); nothing when
    // there is no such row. Throws db::DatabaseError on a database failure.
    std::optional<qint64> avancaNaTransacao(const QString &codigo);

    // The same in a transaction of its own; a conflict with a concurrent terminal is retried a
    // bounded number of times.
    std::optional<qint64> avanca(const QString &codigo);

    static constexpr int MaximoTentativas = 50;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::db
