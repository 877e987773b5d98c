// A device that reaches up to the program's top floor.
#include "app/login.h"
