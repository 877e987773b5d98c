// Text helpers of the sale screen and the totalizer code of an item. Money and quantities are
// written by core/money.h (formataValor): the display mask groups thousands, the grid mask
// ("########0.00") does not; both switch to three decimals for an item whose total has a third
// decimal on a terminal that keeps three.
#pragma once

#include <QString>

#include <optional>

namespace corvane::sale {

// Screen text filled with blanks to `largura` (on the right, or on the left when `esquerda`)
// and cut to it. Unlike the receipt's AlinhaTexto it keeps the characters as they are: the
// grid shows them, no printer receives them.
QString preenche(const QString &texto, int largura, bool esquerda = false);

// The COD_TOTALIZADOR of an item from its CST: "F1" (060, 010, 070), "I1" (040, 030),
// "N1" (041, 050, 051, 090), "01S" + the rate's digits for "ISS" (5 % gives 01S0500), else the
// fiscal printer's code of the rate (CodigoAliquotaECF; "N1" when the rate is not in the table).
QString CodigoTotalizador(const QString &cst, double aliquota);

// The largest quantity, unit price and item total the sale takes: what the coupon's columns
// hold with a blank before each number (the grid's quantity column is 9 wide, "9999,999"; its
// price and total columns 8, "9999,99"; the receipt's quantity block 16, "9.999,999 UN  X ");
// the note's fields hold far more.
inline constexpr double QuantidadeMaxima = 9999.999;
inline constexpr double UnitarioMaximo = 9999.99;
inline constexpr double TotalItemMaximo = 9999.99;

// A quantity the sale registers without asking: above it, or far above the item's stock, the
// cashier confirms it first (a digit pressed twice, a barcode scanned into the quantity).
inline constexpr double QuantidadeUsual = 1000;
// "Far above the stock": more than this many times the stock the item has.
inline constexpr double VezesOEstoque = 10;

// True when quantity, unit price and total are finite, above zero and within those limits.
bool valoresDoItemValidos(double qtde, double unitario, double total);

// The quantity of a code field's prefix ("3*code", "2,5x12") as the cashier types it: digits
// and at most one decimal comma or a keypad's decimal point ("3", "2,5", "1.5", "0,125"; the
// sale keeps three decimals), as the item edits read a quantity ("1.000" is one). Nothing for
// anything else: exponents ("1e5", "1,5e3"), thousands groups ("1.000,5"), signs, blanks,
// "nan", a second separator, more than twelve integer digits.
std::optional<double> leQuantidadeDigitada(const QString &texto);

// True when a registered quantity of `qtde` must be confirmed first: above QuantidadeUsual,
// or more than VezesOEstoque times a positive `estoque`.
bool quantidadeForaDoUsual(double qtde, double estoque);

} // namespace corvane::sale
