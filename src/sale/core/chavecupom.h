// Keys of the coupon rows, built from the terminal's SerieCaixa and the coupon's number:
// StrZero(SerieCaixa, 20) + "001" + StrZero(NumeroCupom, 12), and that key + StrZero(n, 3).
#pragma once

#include <QString>

namespace corvane::sale {

QString ChaveCupom(const QString &serieCaixa, const QString &numeroCupom);
QString ChaveCupomItem(const QString &serieCaixa, const QString &numeroCupom, int item);
QString ChaveCupomForma(const QString &serieCaixa, const QString &numeroCupom, int linha);
QString ChaveCupomCrediario(const QString &serieCaixa, const QString &numeroCupom, int parcela);

} // namespace corvane::sale
