// The non-fiscal record of a card receipt the dial-up exchange printed: one NAO_FISCAL row of
// the local database for the receipt's coupon, written by the writer the program installs.
#pragma once

#include "devices/tef/untef.h"

#include <QDate>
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

// Where a printed receipt's row is written (the sale's store of those rows, installed by the
// program); throws when it cannot be written. None by default: the row is then lost and logged.
using GravadorNaoFiscalTEF = std::function<void(const TerminalNaoFiscalTEF &, const RegistroNaoFiscalTEF &)>;
void setGravadorNaoFiscalTEF(GravadorNaoFiscalTEF gravador);

// The program's writer of the rows (TEFDiscado's default): the installed writer with the session's
// terminal; a failure is logged and never stops the receipt.
void gravaNaoFiscalTEFNoPrograma(const RegistroNaoFiscalTEF &r);

} // namespace corvane::tef
