// The database layer that opens a message box of the windows.
#include "platform/ui/dialogservice.h"
