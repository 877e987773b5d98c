/*
 * Converts sale doubles into exact note amounts, and note amounts to and from whole cents.
 */
#include "sale/nfce/valoresnota.h"

#include "core/money.h"

#include <stdexcept>

namespace corvane::sale::nfce {

::corvane::nfce::Decimal4 ValorNota(double valor, core::CampoNota campo)
{
    const auto d = core::valorNota(valor, campo);
    if (!d)
        throw std::runtime_error("Valor inválido para a nota");
    return *d;
}

qint64 Centavos(::corvane::nfce::Decimal4 valor)
{
    // Rounded to two decimals, then raw divided by 100, the inverse of DeCentavos' times 100.
    return valor.rounded(2).raw() / 100;
}

::corvane::nfce::Decimal4 DeCentavos(qint64 centavos)
{
    return ::corvane::nfce::Decimal4::fromRaw(centavos * 100);
}

} // namespace corvane::sale::nfce
