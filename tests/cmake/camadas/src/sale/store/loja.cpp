// A store that reaches up to the sale's windows.
#include "sale/ui/tfrmvenda.h"

#include <QSqlQuery>
