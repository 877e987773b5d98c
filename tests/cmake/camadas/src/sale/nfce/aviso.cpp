// The note that reaches up to the sale screen.
#include "sale/ui/tfrmvenda.h"
