// The documents of the shop's server this till took into a sale and has not yet settled on the
// server (the local table DOCUMENTO_SERVIDOR_PENDENTE), and their settling.
//
// A document is written down before the till claims it on the server (a pre-sale, a service
// order, a quote, a table's or comanda's items), so that a till stopped at any point after the
// claim finds the row at its next start; the row goes again when the claim is lost. It gets the
// coupon's number once the sale is open, and is marked whole once every item of the document is
// on that coupon. Settling a row asks the local database what became of that sale:
// - stored with the whole document (or known stored by the closing): the document is marked
//   sold on the server (a pre-sale SITUACAO 2, a service order "FECHADA", a quote TIPO 10, a
//   table's taken items removed);
// - stored and cancelled, stored with part of the document only, or never stored and no longer
//   open: the claim is given back (the document is open again; one already marked cancelled
//   stays so). Only a claim that carries
//   this till's code is given back: a row whose claim was lost, or never made, releases
//   nothing another till holds;
// - still open (the coupon being recovered): the row waits. A row that never got the coupon's
//   number belongs to the open coupon whose first items are the document's items it keeps, and
//   waits too: the document is not given back while a coupon holds it.
// A settled row is removed; a server failure leaves it for the next start or the next stored
// sale, so no document stays claimed for ever, and none is marked twice.
#pragma once

#include "backoffice/documents/documentosstore.h"
#include "backoffice/documents/pendenciastore.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace corvane::backoffice::documents {

struct ResultadoAcerto
{
    int acertados = 0;   // rows settled and removed
    int pendentes = 0;   // rows still waiting (open sale or failure)
    QString erro;        // the failure that stopped the settling, if any
};

// What a won claim checks before the document goes into a sale: the document read again after
// the claim (`le`) still has the items the operator confirmed (`lidos`), so a document changed
// on the server meanwhile is never sold as it was first read.
struct Conferencia
{
    QSqlDatabase servidor;
    int caixa = 0;  // this till's code, whose claim is given back
    QList<ItemDocumento> lidos;
    std::function<QList<ItemDocumento>()> le;
    QString alteracao;  // what changed (alteracaoItens), when the answer is Alterada
};

// The claim of a document for the till: `intencao` written down on `local` first (committed),
// then `reivindica` run on the server. Won: the row's id in `id`. Lost: the row is taken away
// again. A failure throws db::DatabaseError: of the local write, before anything was claimed;
// of the claim, with the row kept, so that the next settling gives back whatever was claimed.
// With `conferencia` the row keeps the confirmed items (conteudoDosItens) and a won claim of a
// document that changed is given back at once and its row removed: Alterada (a failure to give
// it back throws, the row kept for the settling).
Reivindicacao reivindicaAnotando(QSqlDatabase local, const Pendencia &intencao,
                                 const std::function<Reivindicacao()> &reivindica, int *id,
                                 Conferencia *conferencia = nullptr);

// Gives back on the server what row `p` claimed for the till `caixa` (nothing another till
// holds). Throws db::DatabaseError.
void devolvePendencia(QSqlDatabase servidor, const Pendencia &p, int caixa);

// Settles every row it can for the till `caixa` (PARAMETROS.COD_CAIXA); stops at the first
// server failure.
ResultadoAcerto acertaPendencias(QSqlDatabase local, QSqlDatabase servidor, int caixa);
// Whether any row waits (a failure of the local read counts as none).
bool temPendencias(QSqlDatabase local);

} // namespace corvane::backoffice::documents
