/*
 * Checks ValorExtenso, which spells a money amount in Portuguese words with each word capitalised
 * and the cents after the reais joined by ", e", and ExtensoCentena, which spells one three-digit
 * group. Each value in the table must come back word for word with the error text left empty. Zero
 * gives an empty text and no error, while a value outside the range gives an empty text and the
 * out-of-range message.
 */
#include "backoffice/receivables/extenso.h"

#include <gtest/gtest.h>

namespace corvane::backoffice::receivables {
namespace {

TEST(ValorExtenso, TabelaDeValores)
{
    const struct
    {
        double valor;
        const char *texto;
    } casos[] = {
        {0.01, "Um Centavo."},
        {0.50, "Cinquenta Centavos."},
        {1.00, "Um Real."},
        {1.01, "Um Real, e Um Centavo."},
        {3.00, "Tres Reais."},
        {21.50, "Vinte e Um Reais, e Cinquenta Centavos."},
        {100.00, "Cem Reais."},
        {101.00, "Cento e Um Reais."},
        {110.00, "Cento e Dez Reais."},
        {111.00, "Cento e Onze Reais."},
        {115.30, "Cento e Quinze Reais, e Trinta Centavos."},
        {1234.56, "Um Mil, Duzentos e Trinta e Quatro Reais, e Cinquenta e Seis Centavos."},
        {2000.00, "Dois Mil Reais."},
        {2000.10, "Dois Mil Reais, e Dez Centavos."},
        {2005.00, "Dois Mil, e Cinco Reais."},
        {2300.00, "Dois Mil, e Trezentos Reais."},
        {2310.00, "Dois Mil, Trezentos e Dez Reais."},
        {100000.00, "Cem Mil Reais."},
        {999999.99, "Novecentos e Noventa e Nove Mil, Novecentos e Noventa e Nove Reais, e Noventa e Nove Centavos."},
        // Binary noise never loses a cent.
        {0.1 + 0.2, "Trinta Centavos."},
    };
    for (const auto &c : casos) {
        QString erro;
        // Streaming c.valor into the assertion names the failing case in the test output.
        EXPECT_EQ(ValorExtenso(c.valor, &erro), QString::fromUtf8(c.texto)) << c.valor;
        EXPECT_TRUE(erro.isEmpty()) << c.valor;
    }
}

TEST(ValorExtenso, ZeroEVazioForaDoIntervaloAvisa)
{
    QString erro;
    EXPECT_EQ(ValorExtenso(0, &erro), QString());
    EXPECT_TRUE(erro.isEmpty());
    // 999999.995 lies above the largest accepted amount, 999999.99, yet below one million, and is
    // refused as well.
    for (double foraDoIntervalo : {-0.01, 1000000.00, 999999.995}) {
        EXPECT_EQ(ValorExtenso(foraDoIntervalo, &erro), QString()) << foraDoIntervalo;
        EXPECT_EQ(erro, mensagemValorForaDoIntervalo()) << foraDoIntervalo;
    }
}

TEST(ValorExtenso, Centenas)
{
    // A group of three zeros yields no words, and a leading zero is skipped, so "010" is just
    // "Dez".
    EXPECT_EQ(ExtensoCentena(QStringLiteral("000")), QString());
    EXPECT_EQ(ExtensoCentena(QStringLiteral("010")), QStringLiteral("Dez"));
    EXPECT_EQ(ExtensoCentena(QStringLiteral("019")), QStringLiteral("Dezenove"));
    EXPECT_EQ(ExtensoCentena(QStringLiteral("100")), QStringLiteral("Cem"));
    EXPECT_EQ(ExtensoCentena(QStringLiteral("700")), QStringLiteral("Setecentos"));
    EXPECT_EQ(ExtensoCentena(QStringLiteral("999")), QStringLiteral("Novecentos e Noventa e Nove"));
}

} // namespace
} // namespace corvane::backoffice::receivables
