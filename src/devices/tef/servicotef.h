// The program's card-payment side: one card client and one TEFPrincipal (the main window's
// callbacks, sequence and administrative menu) for the whole run.
//
// The client is the scripted simulator (its log "CliSiTef/simulador.log" in the program folder)
// unless another one was installed before the first use (its payments go through the operator
// dialogues of roteiroPagamentoSimulado); the sale's card stage and the sale
// screen's TEF menu both reach it through principalTEF().
#pragma once

#include "devices/tef/principaltef.h"
#include "devices/tef/simuladortef.h"

namespace corvane::tef {

TEFPrincipal &principalTEF();
// Installs `cliente` (not owned) for the run; must come before the first principalTEF().
// Answers false when the card side was already created.
bool setClienteTEF(ClienteTEF *cliente);
// Ends the card side (tests); the next principalTEF() creates it again.
void liberaPrincipalTEF();
// The payment the program's simulator plays: the card-type menu, the card's last four digits,
// the customer's password on the pinpad (a wait the operator can cancel), then approval.
RoteiroTEF roteiroPagamentoSimulado();

} // namespace corvane::tef
