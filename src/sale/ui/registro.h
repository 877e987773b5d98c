// Registers the sale's windows with the frame's window registry (platform/ui/janelas.h): the main
// window opens "TfrmVenda" by class name. Call once at start-up, before the main window shows;
// `ambiente` (what the sale takes of the running program) must outlive every window registered.
#pragma once

namespace corvane::sale {

class AmbienteVenda;

void registrarJanelasVenda(AmbienteVenda &ambiente);

} // namespace corvane::sale
