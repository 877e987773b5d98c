// The program's regional format.
#pragma once

namespace corvane::app {

// Sets the program's regional format (dates dd/mm/yyyy, decimal comma, thousands dot, the
// Portuguese day and month names) and Qt's default locale to Brazilian Portuguese.
void AjustaFormatoRegional();

} // namespace corvane::app
