// Registers the sale's windows with the frame's window registry (platform/ui/janelas.h): the main
// window opens "TfrmVenda" by class name. Call once at start-up, before the main window shows.
#pragma once

namespace corvane::sale {

void registrarJanelasVenda();

} // namespace corvane::sale
