/*
 * Builds fixed-width row keys for a coupon: the serie padded to 20, the constant "01" padded to 3
 * and the number padded to 12; item, form and instalment keys add a 3-digit suffix.
 */
#include "sale/core/chavecupom.h"

#include "core/texto.h"

namespace corvane::sale {

using core::StrZero;

QString ChaveCupom(const QString &serieCaixa, const QString &numeroCupom)
{
    return StrZero(serieCaixa, 20) + StrZero(QStringLiteral("01"), 3) + StrZero(numeroCupom, 12);
}

QString ChaveCupomItem(const QString &serieCaixa, const QString &numeroCupom, int item)
{
    // Example: item 7 appends "007".
    return ChaveCupom(serieCaixa, numeroCupom) + StrZero(item, 3);
}

QString ChaveCupomForma(const QString &serieCaixa, const QString &numeroCupom, int linha)
{
    return ChaveCupom(serieCaixa, numeroCupom) + StrZero(linha, 3);
}

QString ChaveCupomCrediario(const QString &serieCaixa, const QString &numeroCupom, int parcela)
{
    return ChaveCupom(serieCaixa, numeroCupom) + StrZero(parcela, 3);
}

} // namespace corvane::sale
