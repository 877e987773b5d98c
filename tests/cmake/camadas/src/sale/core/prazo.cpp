// A rule that reads the system's clock instead of the program's (QDate::currentDate() written in
// a comment is prose).
#include "core/relogio.h"
bool vencido(const QDate &d) { return d < QDate::currentDate(); }
