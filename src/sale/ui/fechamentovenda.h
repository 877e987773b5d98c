// The closing plugged into the sale screen: F3 opens the closing panel over the sale, its keys
// (F1-F5, F6, F11, Esc) reach it through the closing menu, CONFIRMAR runs the closing sequence
// with the terminal's printer, card client, document and store, and a stored sale empties the
// screen. Promotions are recomputed after each item entered by code. F4 cancels the open coupon
// (stored as cancelled in one transaction, its cards undone). At the screen's showing an
// unfinished sale is rebuilt and the operator asked to go on with it or cancel it.
#pragma once

#include "sale/closing/servicosfechamento.h"
#include "sale/core/estadovenda.h"

#include <QString>

#include <functional>

namespace corvane::sale {

class AmbienteVenda;
class SessaoVenda;
class TfrmVenda;

// Registers the closing's commands and steps with the sale screen's registry.
void registrarFechamentoVenda();

// The sale of the session as the closing takes it, with the terminal and the operator of the run.
VendaFechamento vendaDaSessao(AmbienteVenda &ambiente, const SessaoVenda &sessao);

// The grid's lines of a sale taken up again after a stop, from its items in the tables.
QList<LinhaGrid> linhasDoCupomAberto(const QList<ItemFechamento> &itens);

// Questions the closing asks through the sale screen's registry (janelasVenda().responde<...>).

// The cancellation of the last stored coupon (F4 with no coupon open), answered by the part that
// cancels stored coupons. Unanswered: F4 with no open coupon only writes a line to the log.
struct CancelamentoCupomFechado
{
    using Assinatura = void(TfrmVenda &tela);
};

// F4 on a coupon opened from an imported pre-sale, quote or service order: stored as a sale and
// cancelled as a stored coupon, by the part that cancels stored coupons. Unanswered: cancelled as
// an ordinary open coupon.
struct CancelamentoDocumentoImportado
{
    using Assinatura = void(TfrmVenda &tela);
};

// The server document whose items were still going into the open coupon `numero` when the
// program stopped, as the recovery names it ("da pré-venda 000010"), answered by the part that
// imports documents; empty when that coupon is no such sale. Unanswered: none. The recovery
// cancels such a coupon: it holds part of a document, which is not sold that way.
struct DocumentoIncompleto
{
    using Assinatura = QString(TfrmVenda &tela, const QString &numero);
};

// The open coupon cancelled without asking anybody (a document that could not be brought into
// the sale whole, an order of the companion module with nobody at the till): its cancellation
// printed, stored as cancelled with the payments of a closing under way, its cards undone, the
// screen emptied. The caller clears the import values first, so no server document is marked.
// False (the reason on the message line) when the printer or the store refused.
bool cancelaCupomAbertoSemAutorizacao(TfrmVenda &tela);

// The NFC-e document of the closing on this screen; nullptr: none can be had. Unanswered: the
// issuer of the installed closing assembly (montagemFechamento().emissorNota). A receipt
// instance asks for none.
struct EmissorNFCeFechamento
{
    using Assinatura = EmissorDocumento *(TfrmVenda &tela);
};

} // namespace corvane::sale
