// The agreement (convênio) credit of a customer as the closing checks it: the limit kept in the
// till's CLIENTE row and the instalments still open (SITUACAO 1) on the shop's server
// (C000049, VALOR_ATUAL). Reads run in short transactions of their own; a failure throws
// sql::ErroBanco.
#pragma once

#include <QSqlDatabase>

#include <optional>

namespace corvane::sale {

class ConvenioStore
{
public:
    explicit ConvenioStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // On the local database: the customer's LIMITE; nothing when the customer has no row.
    std::optional<double> limite(int codCliente);
    // On the server database: the sum of the customer's open instalments (0 when none).
    double emAberto(int codCliente);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
