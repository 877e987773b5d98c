// Text helpers of the sale screen and the totalizer code of an item. Money and quantities are
// written by core/money.h (formataValor): the display mask groups thousands, the grid mask
// ("########0.00") does not; both switch to three decimals for an item whose total has a third
// decimal on a terminal that keeps three.
#pragma once

#include <QString>

namespace corvane::sale {

// Screen text filled with blanks to `largura` (on the right, or on the left when `esquerda`)
// and cut to it. Unlike the receipt's AlinhaTexto it keeps the characters as they are: the
// grid shows them, no printer receives them.
QString preenche(const QString &texto, int largura, bool esquerda = false);

// The COD_TOTALIZADOR of an item from its CST: "F1" (060, 010, 070), "I1" (040, 030),
// "N1" (041, 050, 051, 090), "01S" + the rate's digits for "ISS" (5 % gives 01S0500), else the
// fiscal printer's code of the rate (CodigoAliquotaECF; "N1" when the rate is not in the table).
QString CodigoTotalizador(const QString &cst, double aliquota);

// The largest quantity, unit price and item total the sale takes: what the note's fields
// hold (quantity and unit price 11 integer digits, the item's value 13).
inline constexpr double QuantidadeMaxima = 99999999999.0;
inline constexpr double UnitarioMaximo = 99999999999.0;
inline constexpr double TotalItemMaximo = 9999999999999.0;

// True when quantity, unit price and total are finite, above zero and within those limits.
bool valoresDoItemValidos(double qtde, double unitario, double total);

} // namespace corvane::sale
