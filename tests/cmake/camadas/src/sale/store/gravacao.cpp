// A store that implements the closing's port where the closing keeps it.
#include "sale/closing/servicosfechamento.h"
