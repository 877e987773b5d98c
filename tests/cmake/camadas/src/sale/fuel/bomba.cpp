// A plug-in of the sale screen that plugs into the screen (below it) and names the other plug-in.
#include "sale/ui/tfrmvenda.h"
#include "sale/module/modulovenda.h"
