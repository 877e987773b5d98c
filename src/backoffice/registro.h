// Plugs the till windows into the sale screen (sale/janelasvenda.h) and the frame's window
// registry (platform/ui/janelas.h): the till opening at the sale screen's showing, Ctrl+S (supply) and
// Ctrl+R (withdrawal) after a supervisor authorisation, the till closing (Ctrl+F, and the
// previous-day check of the sale screen) and the operator closing (Ctrl+Shift+F), and the classes "TfrmCaixa_Abertura",
// "TfrmSuprimento", "TfrmSangria", "TfrmNotasconsumidor" (the issued NFC-e, Ctrl+N and the main
// window's "NFC-e Vendas"), "TfrmCupom_Menu" (the sales report, Ctrl+P and the main window's
// "Relatórios") and "TFrm_Baixa" (the main window's stock write-off) by name, and the receivables
// ("Recebimento", Ctrl+B, over the shop's server database).
// Call once at start-up, before the sale screen is created; `ambiente` (what the windows take of
// the running program) must outlive every window registered.
#pragma once

#include "backoffice/ambiente.h"

namespace corvane::backoffice {

void registrarJanelasBackoffice(Ambiente &ambiente);

} // namespace corvane::backoffice
