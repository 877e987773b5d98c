// Plugs the server documents into the sale screen's registry: F9 pre-sales, Ctrl+M quotes, the
// "Ordem de Serviço" menu entry, Ctrl+E tables, Ctrl+C comandas (each refused while a sale is
// open), and the closing's step after a sale is stored: the document it was made of marked on
// the server (a pre-sale sold, a service order closed, a quote sold, a table's imported items
// removed) and, after a table or comanda sale, its window opened again. A document whose sale is
// cancelled with F4 goes back to the server at once and leaves the session; a coupon the program
// left with part of a document is named to the recovery, which cancels it. A document the server
// could not be told about is settled at the next start or after the next stored sale.
// Called by backoffice::registrarJanelasBackoffice at start-up.
#pragma once

#include "backoffice/ambiente.h"

namespace corvane::sale {
class TfrmVenda;
}

namespace corvane::backoffice::documents {

void registrarDocumentos(Ambiente &ambiente);

// The entries, as the keys run them.
void entradaPreVendas(Ambiente &ambiente, sale::TfrmVenda &tela);
void entradaOrcamento(Ambiente &ambiente, sale::TfrmVenda &tela);
void entradaOrdemServico(Ambiente &ambiente, sale::TfrmVenda &tela);
void entradaMesas(Ambiente &ambiente, sale::TfrmVenda &tela);
void entradaComandas(Ambiente &ambiente, sale::TfrmVenda &tela);
// The closing's step after the sale is stored.
void documentoVendido(Ambiente &ambiente, sale::TfrmVenda &tela);
// The showing's step: the documents an earlier run left unsettled.
void documentosPendentesNaAbertura(Ambiente &ambiente, sale::TfrmVenda &tela);

} // namespace corvane::backoffice::documents
