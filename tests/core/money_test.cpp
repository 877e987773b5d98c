#include "core/money.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane::core {
namespace {

// One amount as everything shows or writes it: the ABNT-rounded value, the screen/receipt text
// and the note's exact decimal all tell the same number.
struct Caso
{
    const char *nome;
    double valor;
    int casas;
    const char *texto;     // formataValor with thousands dots
    const char *decimal;   // valorNota(...).toString(casas)
};

const Caso Casos[] = {
    {"half at the third place rounds to even (down)", 0.125, 2, "0,12", "0.12"},
    {"half at the third place rounds to even (up)", 0.135, 2, "0,14", "0.14"},
    {"0.285 is a half, never 0.28499", 0.285, 2, "0,28", "0.28"},
    {"weighed 0.5 kg at 2.01", 0.5 * 2.01, 2, "1,00", "1.00"},
    {"above one half rounds up", 1.0051, 2, "1,01", "1.01"},
    {"below one half rounds down", 1.0049, 2, "1,00", "1.00"},
    {"half at the fourth place, two decimals", 2.0045, 2, "2,00", "2.00"},
    {"half at the fourth place, three decimals (even)", 2.0045, 3, "2,004", "2.004"},
    {"half at the fourth place, three decimals (odd)", 2.0055, 3, "2,006", "2.006"},
    {"three decimals keep 1.005", 0.5 * 2.01, 3, "1,005", "1.005"},
    {"three decimals, 3 x 0.3335", 3 * 0.3335, 3, "1,000", "1.000"},
    {"thousands grouped", 1234567.891, 2, "1.234.567,89", "1234567.89"},
    {"negative keeps its sign", -1234.5, 2, "-1.234,50", "-1234.50"},
    {"negative half to even", -0.125, 2, "-0,12", "-0.12"},
    {"a value that rounds to zero has no sign", -0.001, 2, "0,00", "0.00"},
    {"binary noise of a sum", 0.1 + 0.2, 2, "0,30", "0.30"},
    {"stored noise 49.90000000000001", 49.90000000000001, 2, "49,90", "49.90"},
};

TEST(Dinheiro, OneAmountReadsTheSameOnScreenReceiptAndNote)
{
    for (const Caso &c : Casos) {
        SCOPED_TRACE(c.nome);
        const double arredondado = arredondaABNT(c.valor, c.casas);
        EXPECT_EQ(formataValor(c.valor, c.casas), QString::fromLatin1(c.texto));
        // The rounded value formats to the same text: rounding twice changes nothing.
        EXPECT_EQ(formataValor(arredondado, c.casas), QString::fromLatin1(c.texto));
        EXPECT_EQ(arredondaABNT(arredondado, c.casas), arredondado);
        const std::optional<nfce::Decimal4> nota = valorNota(c.valor, c.casas);
        ASSERT_TRUE(nota.has_value());
        EXPECT_EQ(nota->toString(c.casas), QString::fromLatin1(c.decimal));
        EXPECT_EQ(nota->toString(c.casas, u','), formataValor(c.valor, c.casas, false));
    }
}

TEST(Dinheiro, GridMaskHasNoThousandsAndQuantitiesKeepThreePlaces)
{
    EXPECT_EQ(formataValor(1234.5, 2, false), QStringLiteral("1234,50"));
    EXPECT_EQ(formataValor(1.5, CasasQuantidade), QStringLiteral("1,500"));
    EXPECT_EQ(formataValor(0.4999999999999999, CasasQuantidade), QStringLiteral("0,500"));
    EXPECT_EQ(arredondaABNT(0.4999999999999999, CasasQuantidade), 0.5);
}

TEST(Dinheiro, TerminalDecimalsAndTheThirdPlace)
{
    EXPECT_EQ(casasDecimais(0), 2);
    EXPECT_EQ(casasDecimais(1), 3);
    EXPECT_EQ(casasDecimais(5), 3);
    EXPECT_TRUE(temTerceiraCasa(12.345));
    EXPECT_FALSE(temTerceiraCasa(1.23));
    EXPECT_FALSE(temTerceiraCasa(1.5));
    EXPECT_FALSE(temTerceiraCasa(1.0005)); // a half at the fourth place rounds to 1.000
}

TEST(Dinheiro, NonNumbersNeverBecomeAnAmount)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(valorNota(nan, 2).has_value());
    EXPECT_FALSE(valorNota(inf, 2).has_value());
    EXPECT_EQ(formataValor(nan, 2), QStringLiteral("0,00"));
    EXPECT_FALSE(temTerceiraCasa(nan));
}

} // namespace
} // namespace corvane::core
