// Text rules of the DANFE data sets: city names, CNPJ/CPF, CEP and telephone numbers.
#pragma once

#include <QString>

namespace corvane::nfce {

// Upper case, accents dropped; letters, digits, blank and hyphen kept, other characters above
// code 127 become blanks (characters below 128 are kept as they are).
QString NormalizarMunicipio(const QString &nome);
// The digits as 99.999.999/9999-99 (14 digits) or 999.999.999-99 (any other count, zero-filled
// or cut to 11); empty without digits.
QString FormatarCNPJouCPF(const QString &documento);
// The number as 99999-999 (see the .cpp for the padding rule).
QString FormatarCEP(int cep);
// A telephone number by its digit count (see the .cpp).
QString FormatarFone(const QString &fone);

} // namespace corvane::nfce
