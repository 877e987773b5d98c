// The sale screen's registration that names a plug-in of its own.
#include "sale/module/modulovenda.h"
