// The session that takes its number from the store.
#include "sale/store/sequenciastore.h"
