#include "sale/nfce/valoresnota.h"

#include "sale/formatos.h"

#include <cmath>
#include <stdexcept>

namespace corvane::sale::nfce {

::corvane::nfce::Decimal4 ValorNota(double valor, int casas)
{
    if (!std::isfinite(valor))
        throw std::runtime_error("Valor inválido para a nota");
    const auto d = ::corvane::nfce::Decimal4::fromDouble(arredondaABNT(valor, casas));
    if (!d)
        throw std::runtime_error("Valor fora do alcance da nota");
    return d->rounded(casas);
}

qint64 Centavos(::corvane::nfce::Decimal4 valor)
{
    return valor.rounded(2).raw() / 100;
}

::corvane::nfce::Decimal4 DeCentavos(qint64 centavos)
{
    return ::corvane::nfce::Decimal4::fromRaw(centavos * 100);
}

} // namespace corvane::sale::nfce
