// A role the order does not place yet.
#include "sale/core/sessaovenda.h"
