// A back-office window that reads the program's values from its top floor.
#include "app/globais.h"
