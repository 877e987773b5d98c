// The documents of the shop's server this till took into a sale and has not yet settled on the
// server (the local table DOCUMENTO_SERVIDOR_PENDENTE), and their settling.
//
// A document is written down when the till takes it (a claimed pre-sale or service order, a
// quote, a table), before its sale is opened, and gets the coupon's number once the sale is
// open. Settling a row asks the local database what became of that sale:
// - stored (or known stored by the closing): the document is marked sold on the server (a
//   pre-sale SITUACAO 2, a service order "FECHADA", a quote TIPO 10, a table's taken items
//   removed);
// - stored and cancelled, or never stored and no longer open: a claim is given back (the
//   document is open again; one already marked cancelled stays so);
// - still open (the coupon being recovered): the row waits.
// A settled row is removed; a server failure leaves it for the next start or the next stored
// sale, so no document stays claimed for ever, and none is marked twice.
#pragma once

#include "backoffice/documents/pendenciastore.h"

#include <QSqlDatabase>
#include <QString>

namespace corvane::backoffice::documents {

struct ResultadoAcerto
{
    int acertados = 0;   // rows settled and removed
    int pendentes = 0;   // rows still waiting (open sale or failure)
    QString erro;        // the failure that stopped the settling, if any
};

// Settles every row it can; stops at the first server failure.
ResultadoAcerto acertaPendencias(QSqlDatabase local, QSqlDatabase servidor);
// Whether any row waits (a failure of the local read counts as none).
bool temPendencias(QSqlDatabase local);

} // namespace corvane::backoffice::documents
