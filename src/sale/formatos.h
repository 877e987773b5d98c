// Number and text formats of the sale screen, the ABNT rounding of the running total and the
// totalizer code of an item.
//
// The screen formats follow the till's two money masks: the display mask ("###,###,##0.00",
// thousands grouped, used on the message line, the totals and the discount lines) and the
// grid mask ("########0.00", no grouping, used inside the item lines); both switch to three
// decimals for an item whose total has a third decimal. Decimal comma, thousands dot.
#pragma once

#include <QString>

namespace corvane::sale {

// `valor` with `casas` decimals (halves away from zero), decimal comma, and thousands dots
// when `milhar` is set. Negative values keep their sign ("-1,50").
QString formataNumero(double valor, int casas, bool milhar);

// The display mask / the grid mask with `casas` decimals.
inline QString formataDisplay(double valor, int casas = 2) { return formataNumero(valor, casas, true); }
inline QString formataGrid(double valor, int casas = 2) { return formataNumero(valor, casas, false); }

// Screen text filled with blanks to `largura` (on the right, or on the left when `esquerda`)
// and cut to it. Unlike the receipt's AlinhaTexto it keeps the characters as they are: the
// grid shows them, no printer receives them.
QString preenche(const QString &texto, int largura, bool esquerda = false);

// Rounds by the ABNT rule (NBR 5891) to `casas` decimals: a dropped part above one half rounds
// up, below one half down, and exactly one half (within 0.00001 of the last kept unit) rounds
// to the even neighbour.
double arredondaABNT(double valor, int casas);

// True when the value has a non-zero third decimal (12.345 yes, 1.23 and 1.5 no), judged on
// the value rounded to thousandths, never on the characters of its text.
bool temTerceiraCasa(double valor);

// The COD_TOTALIZADOR of an item from its CST: "F1" (060, 010, 070), "I1" (040, 030),
// "N1" (041, 050, 051, 090), "01S" + the rate's digits for "ISS" (5 % gives 01S0500), else the
// fiscal printer's code of the rate (CodigoAliquotaECF; "N1" when the rate is not in the table).
QString CodigoTotalizador(const QString &cst, double aliquota);

} // namespace corvane::sale
