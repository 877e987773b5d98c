// A serial port that reads the database beside it.
#include "platform/database/firebird.h"
