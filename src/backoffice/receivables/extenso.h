// An amount of money in Portuguese words, for the payment receipt ("Um Real, e Um Centavo.").
#pragma once

#include <QString>

namespace corvane::backoffice::receivables {

// The words of one group of three digit characters ("115" -> "Cento e Quinze"; "100" -> "Cem";
// "000" -> empty).
QString ExtensoCentena(const QString &digitos);

// The amount in words, from 0,01 to 999.999,99 (rounded to cents first). 0 gives an empty
// text; an amount outside the range gives an empty text and, in `erro`, the message the
// operator is shown.
QString ValorExtenso(double valor, QString *erro = nullptr);

// What the operator is told for an amount outside the range.
QString mensagemValorForaDoIntervalo();

} // namespace corvane::backoffice::receivables
