// A plain class of the sale that reads the program's values from its top floor, which the
// sale's windows may still do.
#include "app/globais.h"
