#pragma once

// Every enumeration of the note model with its code converters, in one include.

#include "nfce/model/enums/documento.h"
#include "nfce/model/enums/eventos.h"
#include "nfce/model/enums/impostos.h"
#include "nfce/model/enums/itens.h"
