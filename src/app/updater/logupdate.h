// logUpdate.txt in the program folder: the updater's and the database upgrade's log, same line
// format and 3000-line rule as logPDV.txt (log.h). Safe to call from the updater's worker
// thread and the main thread; never throws (an update must not stop on its log).
#pragma once

#include <QString>

namespace corvane::app {

void GravaLogUpdate(const QString &texto) noexcept;

} // namespace corvane::app
