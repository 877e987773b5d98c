// What a recorded receipt of instalments prints: the designed receipt
// (Report/ComprovanteDeRecebimento.fr3, three copies) and the "RECIBO DE PAGAMENTO" on the
// receipt printer, recorded as two NAO_FISCAL rows of the local database. Both run after the
// receipt is written; a failure here is logged and never undoes the receipt.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/receivables/regrasreceber.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace corvane::backoffice::receivables {

// The values the payment receipt prints, read after the receipt was recorded.
struct DadosReciboPagamento
{
    QString nome, cpf;        // the customer
    double total = 0;         // "Total:"
    double liquido = 0;       // "Líquido:"
    double desconto = 0;
    double juros = 0;
    double recebido = 0;      // what the customer paid: "SOMATÓRIO:" less the change given back
                              // (written in words and as "PAGAMENTO:")
    double credito = 0;       // the part of it kept as the customer's credit
    double dinheiroNoCaixa = 0; // the money that entered the drawer (the till closing's cash)
    QList<Parcela> parcelas;  // the selected rows as listed before the receipt
    QDate hoje;
};

// The receipt's lines as they go to the printer, one per ImprimeLinha. `extenso` is the amount
// received in words. "RESTANTE:" is what is still owed after it (never the change), and a
// "CREDITO:" line follows when part of the payment was kept as credit.
QStringList LinhasReciboPagamento(const DadosReciboPagamento &d, const QString &extenso);

// Takes the next document number, records the receipt row (its VALOR the money that entered the
// drawer, which the till closing counts as cash: a receipt by cheque, card or bank adds none),
// prints the lines on `porta` and records the report row with a GNF number of its own. Throws db::DatabaseError (the sequence or a
// row); the printer's replies are not examined.
void ImprimeReciboPagamento(PostoCaixa &posto, QSqlDatabase local, const QString &porta,
                            const DadosReciboPagamento &d);

// The designed receipt's five variables.
struct DadosComprovante
{
    QString cliente, operador;
    int pdv = 0;
    double valor = 0;         // the amount received
    QDateTime momento;
};

// Prints Report/ComprovanteDeRecebimento.fr3 `copias` times on the receipt printer's port.
// Answers why it could not (a missing template, a port that refused), empty when it printed.
QString ImprimeComprovanteRecebimento(const QString &porta, const DadosComprovante &d, int copias = 3);

} // namespace corvane::backoffice::receivables
