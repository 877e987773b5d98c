// The numbering of the till's documents (the coupons, the slips, the management reports): the
// local table SEQUENCIA, whose NUMERO is the last number handed out.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::sale {

class SequenciaStore
{
public:
    // `db` is the local database; an invalid handle uses the program's local connection
    // (db::NomeConexaoLocal).
    explicit SequenciaStore(QSqlDatabase db = QSqlDatabase());

    // The next document number: MAX(SEQUENCIA.NUMERO) + 1 (1 on an empty table), stored in
    // SEQUENCIA. Each number is handed out once, also to several connections or processes at
    // the same moment: the rows are locked inside one transaction and a concurrent increment
    // makes this one start again (a bounded number of times). On failure it answers no number
    // and puts the reason in `erro`; SEQUENCIA is then unchanged.
    std::optional<qint64> ProximaSequencia(QString *erro = nullptr);

    static constexpr int MaximoTentativas = 50;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
