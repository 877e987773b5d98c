// The fuel pumps plugged into the sale screen (through its registry): at the showing, in
// attendance mode "3", the pump panel PN_POSTO is set up and polls the concentrator; Ctrl+A
// ("Abastecimento") opens it again; Enter on a fuelling sells it through the sale's own opening,
// item registration and closing. The item holds the fuelling in the open coupon's rows, so the
// sale's store marks it sold with the sale (a recovered sale too) and an item cancelled with F5
// lets it go; the end of a stored sale returns to the panel, and a cancelled open coupon leaves
// the fuelling pending.
#pragma once

#include <functional>

namespace corvane::sale {
class TfrmVenda;
}

namespace corvane::sale::combustivel {

class ControlePosto;
class PainelPosto;

// Registers the steps and the command with the sale screen's registry.
void registrarPostoVenda();

// The screen's fuel controller and panel (nullptr before the set-up ran in mode "3").
ControlePosto *controlePosto(TfrmVenda &tela);
PainelPosto *painelPosto(TfrmVenda &tela);

// Runs on each new controller before its set-up (tests point it at their port and clock).
void setPreparaControlePosto(std::function<void(ControlePosto &)> prepara);

// Sells the pending fuelling `codigo` (shown on row `linha`): a new sale with the fuelling as
// its item, then the closing panel. False (the reason on the message line) when no sale could
// be opened or the fuelling is no longer pending.
bool vendeAbastecimento(TfrmVenda &tela, int codigo, int linha);

} // namespace corvane::sale::combustivel
