// Money: the one rounding rule, the one formatter and the one conversion to the note's decimals.
//
// The sale keeps amounts as floating values rounded by the ABNT rule (NBR 5891) to the
// terminal's decimals (2, or 3 when PARAMETROS.CONFERE_CASA_DECIMAL is non-zero). They are
// rounded when they are computed and stored rounded. Everything a person reads (the sale
// screen, the receipt printer, the back office's slips, reports and the DANFE) is written by
// formataValor from that rounded value, and the note's exact decimals come from the same
// rounded value through valorNota. So one amount is never shown or written two ways.
//
// Nothing here reads global state: the number of decimals is always an argument.
#pragma once

#include "core/decimal4.h"

#include <QString>

#include <optional>

namespace corvane::core {

// Decimals of quantities (weights in kg, counted units) wherever the sale keeps or shows them.
inline constexpr int CasasQuantidade = 3;
// Decimals a unit price is kept to (the catalogue's precision); it only removes binary noise
// such as 49.90000000000001.
inline constexpr int CasasUnitario = 4;

// The terminal's money decimals from PARAMETROS.CONFERE_CASA_DECIMAL: 3 when the column is
// non-zero, else 2. The data module reads the column once at start-up through this rule.
int casasDecimais(int confereCasaDecimal);

// Rounds by the ABNT rule (NBR 5891) to `casas` decimals (0 to 6): a dropped part above one
// half rounds up, below one half down, and one half (within 0.00001 of it) to the even
// neighbour. The value is taken as its shortest decimal text, so 0.285 is a half (0,28) and
// 1.005 is a half (1,00), never 0.28499999... or 1.00499999... Negative values round by their
// magnitude. NaN and infinities are returned unchanged.
double arredondaABNT(double valor, int casas);

// The text a person reads: `valor` rounded by arredondaABNT to `casas` decimals, decimal comma,
// thousands dots when `milhar` ("1.234,56"; "1234,56" without). A value that rounds to zero has
// no sign; other negative values keep theirs ("-1,50").
QString formataValor(double valor, int casas, bool milhar = true);

// The largest amount a person may type anywhere in the till (999.999.999,99).
inline constexpr double ValorMaximoDigitado = 999999999.99;

// What a field takes beyond the common rules of leValorDigitado.
struct FormatoDigitado
{
    // A lone point followed by 1 to `casasPonto` digits is a numeric keypad's decimal point
    // ("12.5"); with more digits the point groups thousands ("12.500" is twelve thousand five
    // hundred for money). The sale's item edits take quantities and unit prices with up to
    // CasasUnitario decimals, so there "1.250" is one and a quarter.
    int casasPonto = 2;
    // The largest magnitude taken; beyond it the text is refused, never clamped.
    double maximo = ValorMaximoDigitado;
};

// An amount or quantity as a person types it, read strictly. The one reader of typed numbers:
// the closing panel, the item edits and the item discount of the sale screen, supply and
// withdrawal. Taken: an optional minus, digits with the decimal comma ("1234,56"), thousands
// dots in groups of three ("1.234,56", "1.234.567"), or a keypad's decimal point (see
// FormatoDigitado); blanks around it, a leading "R$" and a trailing "%" are allowed. Nothing
// for anything else ("1e300", "12abc", "", "1,2,3", "nan", "inf") or for a magnitude beyond
// `formato.maximo`: never clamped, never read from the digits it happens to contain.
std::optional<double> leValorDigitado(const QString &texto, const FormatoDigitado &formato = {});

// True when the value, rounded to thousandths, has a non-zero third decimal (12.345 yes; 1.23
// and 1.5 no). The sale switches its masks to three decimals for such an item total.
bool temTerceiraCasa(double valor);

// The decimals a value is written with wherever a person reads it (screen, receipt): `casas`,
// or three for a value that has a third decimal, so that nothing it holds is hidden (a fuel's
// 5,899 per litre is never written 5,90, a discount of 0,005 never 0,00).
int casasDoValor(double valor, int casas);

// An amount the sale charges, in whole cents: `valor` rounded by arredondaABNT to two places.
// Whatever the terminal's decimals, what the customer is asked to pay (TOTAL A PAGAR), the
// coupon's discount or surcharge given at the closing, the payments and the change are such
// amounts, so that they are exactly the note's vNF, vDesc/vOutro totals, vPag and vTroco. On a
// till of three decimals only the items (quantity x price, their totals and TotalCupom) keep
// the third place.
double emCentavos(double valor);

// The note's kinds of value, by the decimals its layout allows each. Whatever the terminal's
// money decimals, the note's amounts have exactly two: a three-decimal sale total of 1,006
// becomes 1.01 in the note.
enum class CampoNota {
    Valor,      // amounts: vProd, vDesc, vOutro, vFrete, taxes, totals, payments, change (2)
    Quantidade, // qCom, qTrib (up to 4)
    Unitario,   // vUnCom, vUnTrib (the sale's price to CasasUnitario, 4; see unitarioNota)
    Percentual, // pICMS, pPIS, pCOFINS, pFCP (up to 4)
};
int casasNota(CampoNota campo);

// The one conversion from a sale value to the note's exact decimals: the value rounded by
// arredondaABNT to the field's decimals (casasNota), as an exact count of ten-thousandths.
// Nothing for NaN, infinities and values beyond the note's range.
std::optional<Decimal4> valorNota(double valor, CampoNota campo);

// The same conversion where the note is built, for a value that must be a finite number:
// throws std::runtime_error ("Valor inválido para a nota") for anything else.
Decimal4 ValorNota(double valor, CampoNota campo = CampoNota::Valor);

// The unit price the note declares for an item whose value (vProd) is `valor` and whose quantity
// (qCom, the quantity sold, never changed) is `quantidade`: the sale's unit price `preco` (to
// CasasUnitario places) when quantity x price is the value to the half cent; otherwise the price
// charged per unit, value / quantity to the ten decimals the layout allows (the value may differ
// from quantity x price: a scale label's amount, the cents of a three-decimal sale). A quantity
// of zero or less keeps `preco`.
double unitarioNota(Decimal4 valor, Decimal4 quantidade, double preco);

// The note's cents: whole cents of a note amount (rounded to two places, halves away from zero),
// and the note amount of a count of cents. The note's totals are summed in cents.
qint64 Centavos(Decimal4 valor);
Decimal4 DeCentavos(qint64 centavos);

} // namespace corvane::core
