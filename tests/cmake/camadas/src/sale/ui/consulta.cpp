// A window that runs its own statement and reaches up to the program's top floor.
#include "app/tfrmmodulo.h"
#include <QSqlQuery>
