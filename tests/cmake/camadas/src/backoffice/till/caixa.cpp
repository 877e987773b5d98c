// A till window that reaches the back office's registration at its root (which includes the till).
#include "backoffice/ambiente.h"
#include "backoffice/registro.h"
