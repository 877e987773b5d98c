// The store of the codes of the shop server's numbered tables: their sequence table C000000
// (codigo = the table's number as text, sequencia = the next number to hand out).
//
// Each call is one transaction that updates the row and reads its previous value in the same
// statement (UPDATE ... RETURNING), so two terminals asking at the same moment never get the
// same code: the second waits for the first's row lock. A conflict with a concurrent terminal
// is retried a bounded number of times.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::app {

class ArmazemCodigos
{
public:
    explicit ArmazemCodigos(QSqlDatabase db) : m_db(std::move(db)) {}

    // Advances the row of `codigo` (sequencia + 1, or 2 when it held 0 or less or NULL) and
    // answers the value it held before (0 for NULL). Answers nothing when there is no such row.
    // Throws db::DatabaseError on a database failure.
    std::optional<qint64> avanca(const QString &codigo);

    static constexpr int MaximoTentativas = 50;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::app
