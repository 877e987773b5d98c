// Where the count of the NFC-e still unsent in contingency is shown: the main window's alert
// line installs itself there while it exists; with none installed nothing is shown.
#pragma once

#include <functional>

namespace corvane::sale::nfce {

void setAvisoContingencias(std::function<void(int contagem)> aviso);
bool avisoContingenciasInstalado();
// Shows the count (0 empties an earlier alert) where it is installed.
void avisaContingencias(int contagem);

} // namespace corvane::sale::nfce
