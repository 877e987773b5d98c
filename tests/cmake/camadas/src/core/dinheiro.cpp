// The ground that reaches up to the note model it lies under.
#include "nfce/model/nfe/nfe.h"
