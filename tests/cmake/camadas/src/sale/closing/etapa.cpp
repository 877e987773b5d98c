// A closing step that reads the store (below it) and issues the note (above it).
#include "sale/store/gravacaofechamento.h"
#include "sale/nfce/emissornfce.h"
