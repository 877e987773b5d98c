// The one place where a value of the sale (a floating amount) becomes an exact amount of the note.
#pragma once

#include "core/money.h"
#include "nfce/model/core/decimal4.h"

namespace corvane::sale::nfce {

// The sale's value rounded by the ABNT rule to the decimals the note allows the field and taken
// as an exact amount (the money module's one conversion).
// Throws std::runtime_error for a value that is not a finite number.
::corvane::nfce::Decimal4 ValorNota(double valor, core::CampoNota campo = core::CampoNota::Valor);

// Whole cents of a note amount that has no fraction of a cent.
qint64 Centavos(::corvane::nfce::Decimal4 valor);
::corvane::nfce::Decimal4 DeCentavos(qint64 centavos);

} // namespace corvane::sale::nfce
