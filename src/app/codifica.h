// The next code of a numbered table of the shop server's database, from its sequence table
// C000000 (codigo = the table's number as text, sequencia = the next number to hand out).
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

class SequenciaC000000
{
public:
    explicit SequenciaC000000(QSqlDatabase db) : m_db(std::move(db)) {}

    // Advances the row of `codigo` (sequencia + 1, or 2 when it held 0 or less or NULL) and
    // answers the value it held before (0 for NULL). Answers nothing when there is no such row.
    // Throws db::DatabaseError on a database failure.
    std::optional<qint64> avanca(const QString &codigo);

    // TfrmPrincipal.codifica: the held value padded with "0" to `qtde_digitos` (a longer
    // number stays whole), "0000000001" when it held 0 or less. A table without a row tells
    // the operator and answers an empty text.
    QString codificaPrincipal(const QString &Tabela, int qtde_digitos);

    // Tfrmmodulo.codifica: the same, always 6 digits ("000001" when it held 0 or less).
    QString codificaModulo(const QString &TABELA);

    static constexpr int MaximoTentativas = 50;

private:
    QSqlDatabase m_db;
};

// The message of a sequence code without a row in C000000.
QString mensagemSequenciaNaoEncontrada();

} // namespace corvane::app
