// A port of the sale, at its root, that names the session.
#include "sale/core/sessaovenda.h"
