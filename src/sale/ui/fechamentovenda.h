// The closing plugged into the sale screen: F3 opens the closing panel over the sale, its keys
// (F1-F5, F6, F11, Esc) reach it through the closing menu, CONFIRMAR runs the closing sequence
// with the terminal's printer, card client, document and store, and a stored sale empties the
// screen. Promotions are recomputed after each item entered by code. F4 cancels the open coupon
// (stored as cancelled in one transaction, its cards undone). At the screen's showing an
// unfinished sale is rebuilt and the operator asked to go on with it or cancel it.
#pragma once

#include "sale/closing/servicosfechamento.h"

#include <functional>

namespace corvane::sale {

class SessaoVenda;
class TfrmVenda;

// Registers the closing's commands and steps with the sale screen's registry.
void registrarFechamentoVenda();

// The sale of the session as the closing takes it.
VendaFechamento vendaDaSessao(const SessaoVenda &sessao);

// The cancellation of the last stored coupon (F4 with no coupon open), brought by the part that
// cancels stored coupons. Not set: F4 with no open coupon only writes a line to the log.
std::function<void(TfrmVenda &tela)> &cancelamentoCupomFechado();

// F4 on a coupon opened from an imported pre-sale, quote or service order: stored as a sale and
// cancelled as a stored coupon, by the part that cancels stored coupons. Not set: cancelled as an
// ordinary open coupon.
std::function<void(TfrmVenda &tela)> &cancelamentoDocumentoImportado();

// The NFC-e document of the closing on this screen (the NFC-e part sets it). Without it a
// terminal in NFC-e mode cannot close sales; a receipt instance needs none.
std::function<EmissorDocumento *(TfrmVenda &tela)> &emissorNFCeDoFechamento();

} // namespace corvane::sale
