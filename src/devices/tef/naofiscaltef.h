// The non-fiscal record of a card receipt the dial-up exchange printed: one NAO_FISCAL row of
// the local database, written through ST_NAO_FISCAL, for the receipt's coupon.
#pragma once

#include "devices/tef/untef.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <functional>

namespace corvane::tef {

// What the row takes from the terminal and the session besides the receipt itself.
struct TerminalNaoFiscalTEF
{
    QString serieCaixa;      // the terminal identifier ("CX001"): ECF and the coupon key's start
    QDate dataMovimento;     // the business date
    int codCaixa = 0;
    int codUsuario = 0;      // the operator, as seller and operator of the row
    QTime agora;             // the time when the fiscal printer gives none

    // The running program's terminal and session (from the installed source; the business
    // date today when it has none, the time now).
    static TerminalNaoFiscalTEF doPrograma();
};

// Where doPrograma gets the terminal and the session (the program's values of this instance
// feed it); by default an empty terminal.
void setFonteTerminalNaoFiscalTEF(std::function<TerminalNaoFiscalTEF()> fonte);

// Writes the row in one transaction: CODIGO the key of the receipt's coupon (the terminal
// padded to 20, "001", the coupon number padded to 12), ECF the terminal, DATA the business
// date, HORA the printer's time (or `agora`), then the receipt's index, description, amount and
// counters. Throws db::DatabaseError when it cannot be written.
void gravaNaoFiscalTEF(QSqlDatabase db, const TerminalNaoFiscalTEF &terminal, const RegistroNaoFiscalTEF &r);

// The program's writer of the rows (TEFDiscado's default): the program's local connection
// (db::NomeConexaoLocal) and the session's terminal; a failure is logged and never stops the receipt.
void gravaNaoFiscalTEFNoPrograma(const RegistroNaoFiscalTEF &r);

} // namespace corvane::tef
