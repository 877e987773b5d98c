// A window of the frame that reports the database's one error.
#include "platform/database/erro.h"
