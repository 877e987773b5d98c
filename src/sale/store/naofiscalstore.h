// The non-fiscal record of a card receipt the dial-up exchange printed: one NAO_FISCAL row of the
// local database, written through ST_NAO_FISCAL, for the receipt's coupon. The program installs
// it as the card client's writer of those rows (tef::setGravadorNaoFiscalTEF).
#pragma once

#include "devices/tef/naofiscaltef.h"

#include <QSqlDatabase>

namespace corvane::sale {

class NaoFiscalStore
{
public:
    // `db` is the local database; an invalid handle uses the program's local connection
    // (db::NomeConexaoLocal).
    explicit NaoFiscalStore(QSqlDatabase db = QSqlDatabase());

    // Writes the row in one transaction: CODIGO the key of the receipt's coupon (ChaveCupom of the
    // terminal and the receipt's COO), ECF the terminal, DATA the business date, HORA the printer's
    // time (or the terminal's `agora`), then the receipt's index, description, amount and
    // counters. Throws sql::ErroBanco when it cannot be written.
    void grava(const tef::TerminalNaoFiscalTEF &terminal, const tef::RegistroNaoFiscalTEF &r);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
