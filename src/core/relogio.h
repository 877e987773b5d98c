// The program's clock: the date and time every part of the till reads as now. The running
// program reads the system's clock; a test installs its own for the whole program at once,
// instead of handing a clock to each object.
#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

namespace corvane::core {

using Relogio = std::function<QDateTime()>;

// Now, by the installed clock.
QDateTime agora();
// Today's date, by the installed clock.
QDate hoje();

// Installs `relogio` for the run; an empty one puts the system's clock back.
void instalaRelogio(Relogio relogio);

} // namespace corvane::core
