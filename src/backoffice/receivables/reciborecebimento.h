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
    double total = 0;         // "Total:" (written in words)
    double liquido = 0;       // "Líquido:"
    double desconto = 0;
    double juros = 0;
    double somatorio = 0;     // "SOMATÓRIO:"
    double restante = 0;      // "RESTANTE:"
    double recebido = 0;      // the money the till kept: "SOMATÓRIO:" less the change given
    QList<Parcela> parcelas;  // the selected rows as listed before the receipt
    QDate hoje;
};

// The receipt's lines as they go to the printer, one per ImprimeLinha. `extenso` is the total
// in words.
QStringList LinhasReciboPagamento(const DadosReciboPagamento &d, const QString &extenso);

// Takes the next document number, records the receipt row (its VALOR the money received, which
// the till closing counts in the drawer), prints the lines on `porta` and records the report
// row with a GNF number of its own. Throws db::DatabaseError (the sequence or a
// row); the printer's replies are not examined.
void ImprimeReciboPagamento(PostoCaixa &posto, QSqlDatabase local, const QString &porta,
                            const DadosReciboPagamento &d);

// The designed receipt's five variables.
struct DadosComprovante
{
    QString cliente, operador;
    int pdv = 0;
    double valor = 0;         // "SOMATÓRIO:"
    QDateTime momento;
};

// Prints Report/ComprovanteDeRecebimento.fr3 `copias` times on the receipt printer's port.
// Answers why it could not (a missing template, a port that refused), empty when it printed.
QString ImprimeComprovanteRecebimento(const QString &porta, const DadosComprovante &d, int copias = 3);

} // namespace corvane::backoffice::receivables
