// The till's operations outside a sale: the document numbers a till operation takes, the
// record of a supply or withdrawal from the program's values (written by the till's store,
// till/operacoescaixastore.h), and the designed receipts of the supply and the withdrawal.
//
// Every failure of the store throws db::DatabaseError with the driver's text. The windows
// catch it and tell the operator; the companion order module, which calls the confirm actions
// itself, gets it.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/till/operacoescaixastore.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <optional>

namespace corvane::backoffice {

// The local database the till windows use when they were given none: the program's.
QSqlDatabase bancoCaixa(ServicosVenda &servicos, QSqlDatabase db);

// The next number of SEQUENCIA padded with "0" to 5 (a longer number stays whole). A failing
// sequence throws: no number is ever made up, so two documents never share "00000".
QString proximoNumero(QSqlDatabase db);

// The record of a supply or withdrawal from the program's values: ChaveCupom of the current
// NumeroCupom, SerieCaixa, DataMovimento, NumeroCupom as COO, the operation's non-fiscal counter
// `gnf` as GNF, "CN", the current time, CodUsuario as salesperson and operator.
RegistroNaoFiscal registroCaixa(PostoCaixa &posto, const QString &descricao, const QString &indice, double valor,
                                const QString &gnf);

// --- designed receipts ---

struct DadosRecibo
{
    QDateTime momento;    // printed as "dd/mm/yyyy" and "hh:mm:ss"
    int caixa = 0;        // CodCaixa
    QString operador;     // NomeUsuario
    QString texto;        // the window's description field
    double valor = 0;
};

// "R$ " + the amount as "###,###,##0.00" with "." for thousands and "," for decimals.
QString valorRecibo(double valor);

// The lines of the designed withdrawal / supply receipt.
QStringList ReciboSangria(const DadosRecibo &dados);
QStringList ReciboSuprimento(const DadosRecibo &dados);

// Prints a designed receipt, without a print dialog: on the terminal's receipt printer (`porta`)
// when the terminal prints on one, otherwise on the system's default printer. Answers why it
// could not print (no default printer, a printer that refused the job, the port's error), empty
// when it printed; the reason is also logged. The operation it documents is already recorded:
// the window tells the operator (avisaReciboNaoImpresso) and goes on.
QString ImprimeReciboCaixa(const QString &porta, const QStringList &linhas);

// Replaces where designed receipts go (tests capture them); the function answers as
// ImprimeReciboCaixa does. An empty function restores the printers above.
void setImpressoraReciboCaixa(std::function<QString(const QStringList &)> impressora);

// Tells the operator that the operation was recorded (`registrada`: "A sangria foi registrada")
// but its receipt did not print, and why.
void avisaReciboNaoImpresso(const QString &registrada, const QString &motivo);

// Writes `texto` to the log. A log that cannot be written is ignored: the log is a help, never
// a reason for a till operation (or the report of its failure) to fail.
void registraLog(const QString &texto);

} // namespace corvane::backoffice
