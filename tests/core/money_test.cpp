#include "core/money.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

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
    const char *decimal;   // the note's amount: valorNota(..., Valor), always two decimals
};

const Caso Casos[] = {
    {"half at the third place rounds to even (down)", 0.125, 2, "0,12", "0.12"},
    {"half at the third place rounds to even (up)", 0.135, 2, "0,14", "0.14"},
    {"0.285 is a half, never 0.28499", 0.285, 2, "0,28", "0.28"},
    {"weighed 0.5 kg at 2.01", 0.5 * 2.01, 2, "1,00", "1.00"},
    {"above one half rounds up", 1.0051, 2, "1,01", "1.01"},
    {"below one half rounds down", 1.0049, 2, "1,00", "1.00"},
    {"half at the fourth place, two decimals", 2.0045, 2, "2,00", "2.00"},
    {"half at the fourth place, three decimals (even)", 2.0045, 3, "2,004", "2.00"},
    {"half at the fourth place, three decimals (odd)", 2.0055, 3, "2,006", "2.01"},
    {"three decimals keep 1,005 on screen; the note's amount has two", 0.5 * 2.01, 3, "1,005", "1.00"},
    {"three decimals, 3 x 0.3335", 3 * 0.3335, 3, "1,000", "1.00"},
    {"three decimals, 12,347", 12.347, 3, "12,347", "12.35"},
    {"thousands grouped", 1234567.891, 2, "1.234.567,89", "1234567.89"},
    {"negative keeps its sign", -1234.5, 2, "-1.234,50", "-1234.50"},
    {"negative half to even", -0.125, 2, "-0,12", "-0.12"},
    {"a value that rounds to zero has no sign", -0.001, 2, "0,00", "0.00"},
    {"binary noise of a sum", 0.1 + 0.2, 2, "0,30", "0.30"},
    {"stored noise 49.90000000000001", 49.90000000000001, 2, "49,90", "49.90"},
    {"no decimals: no comma, half to even", 1234.5, 0, "1.234", "1234.50"},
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
        const std::optional<Decimal4> nota = valorNota(c.valor, CampoNota::Valor);
        ASSERT_TRUE(nota.has_value());
        EXPECT_EQ(nota->toString(4), QString::fromLatin1(c.decimal) + QStringLiteral("00")); // nothing beyond
        EXPECT_EQ(nota->toString(2, u','), formataValor(c.valor, 2, false));
    }
}

// Each field of the note keeps the decimals its layout allows: quantities and unit values more
// than two, amounts exactly two, whatever the terminal's money decimals.
TEST(Dinheiro, TheNoteKeepsTheDecimalsEachFieldAllows)
{
    struct CasoCampo
    {
        const char *nome;
        double valor;
        CampoNota campo;
        const char *nota; // toString(4)
    };
    const CasoCampo casos[] = {
        {"amount of a three-decimal sale", 1.006, CampoNota::Valor, "1.0100"},
        {"amount, half at the third place to even", 0.125, CampoNota::Valor, "0.1200"},
        {"amount, half at the fourth place of a value kept to three", 2.0045, CampoNota::Valor, "2.0000"},
        {"weighed quantity", 0.515, CampoNota::Quantidade, "0.5150"},
        {"quantity with four places", 1.2345, CampoNota::Quantidade, "1.2345"},
        {"quantity, half at the fifth place to even", 0.33335, CampoNota::Quantidade, "0.3334"},
        {"quantity noise", 0.4999999999999999, CampoNota::Quantidade, "0.5000"},
        {"three-decimal unit price", 5.789, CampoNota::Unitario, "5.7890"},
        {"four-decimal unit price", 2.0045, CampoNota::Unitario, "2.0045"},
        {"unit price noise", 49.90000000000001, CampoNota::Unitario, "49.9000"},
        {"rate", 1.65, CampoNota::Percentual, "1.6500"},
        {"rate with four places", 7.6125, CampoNota::Percentual, "7.6125"},
    };
    for (const CasoCampo &c : casos) {
        SCOPED_TRACE(c.nome);
        const std::optional<Decimal4> nota = valorNota(c.valor, c.campo);
        ASSERT_TRUE(nota.has_value());
        EXPECT_EQ(nota->toString(4), QString::fromLatin1(c.nota));
    }
    EXPECT_EQ(casasNota(CampoNota::Valor), 2);
}

// The note's unit price for an item charged `valor` for a quantity that stays as sold: the
// sale's price while quantity x price is the value to the half cent, else the price charged per
// unit to ten decimals, whose product with the quantity is the value.
TEST(Dinheiro, TheUnitPriceCarriesTheDecimalsTheQuantityNeverChanges)
{
    struct Caso
    {
        const char *nome;
        const char *valor, *quantidade;
        double preco;
        const char *unitario; // ten places
    };
    const Caso casos[] = {
        {"0,250 kg at 6,98 charged 1,75 (1,745 up)", "1.75", "0.25", 6.98, "6.9800000000"},
        {"the same charged 1,74", "1.74", "0.25", 6.98, "6.9800000000"},
        {"a scale label of 10,00 for 0,200 kg at 49,90", "10.00", "0.2", 49.90, "50.0000000000"},
        {"0,081 kg at 6,98 charged 0,58", "0.58", "0.081", 6.98, "7.1604938272"},
        {"1,438 kg at 6,98 charged 10,02", "10.02", "1.438", 6.98, "6.9680111266"},
        {"no quantity keeps the price", "1.00", "0", 2.5, "2.5000000000"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const Decimal4 valor = *Decimal4::fromString(QString::fromLatin1(c.valor));
        const Decimal4 quantidade = *Decimal4::fromString(QString::fromLatin1(c.quantidade));
        const double unitario = unitarioNota(valor, quantidade, c.preco);
        EXPECT_EQ(formatDecimalDouble(unitario, 10).value_or(QString()), QString::fromLatin1(c.unitario));
        if (!quantidade.isZero())
            EXPECT_LE(std::fabs(quantidade.toDouble() * unitario - valor.toDouble()), 0.005 + 1e-9);
    }
}

TEST(Dinheiro, GridMaskHasNoThousandsAndQuantitiesKeepThreePlaces)
{
    EXPECT_EQ(formataValor(1234.5, 2, false), QStringLiteral("1234,50"));
    EXPECT_EQ(formataValor(1.5, CasasQuantidade), QStringLiteral("1,500"));
    EXPECT_EQ(formataValor(0.4999999999999999, CasasQuantidade), QStringLiteral("0,500"));
    EXPECT_EQ(arredondaABNT(0.4999999999999999, CasasQuantidade), 0.5);
}

// The rounding as it was first written, over the shortest decimal text of the value: the reference
// the text-free rounding must match bit for bit.
double arredondaABNTPorTexto(double valor, int casas)
{
    if (!std::isfinite(valor))
        return valor;
    casas = qBound(0, casas, 6);
    double escala = 1;
    for (int i = 0; i < casas; ++i)
        escala *= 10;
    const double magnitude = std::fabs(valor);
    if (magnitude * escala >= 9e17)
        return valor;
    const QString texto = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    const QString inteiro = ponto < 0 ? texto : texto.left(ponto);
    const QString fracao = ponto < 0 ? QString() : texto.mid(ponto + 1);
    qint64 unidades = (inteiro + fracao.left(casas).leftJustified(casas, QLatin1Char('0'))).toLongLong();
    const QString descartados = fracao.mid(casas);
    const double resto = descartados.isEmpty() ? 0.0 : (QStringLiteral("0.") + descartados).toDouble();
    const double tolerancia = 0.00001 * escala;
    if (resto > 0.5 + tolerancia)
        unidades += 1;
    else if (resto >= 0.5 - tolerancia && unidades % 2 != 0)
        unidades += 1;
    const double resultado = double(unidades) / escala;
    return valor < 0 ? -resultado : resultado;
}

// The halves at every place, the tolerance's edges, the noise of sums and products, negative
// values, tiny and huge magnitudes and random amounts: the same double, sign included, as the
// rounding over text gives, for every number of places.
TEST(Dinheiro, RoundingWithoutTextGivesTheSameDoubles)
{
    std::vector<double> valores = {0.0, -0.0, 0.5, 1.5, 2.5, 0.125, 0.135, 0.285, 1.005, 2.0045, 2.0055,
                                   0.4999999999999999, 49.90000000000001, 0.1 + 0.2, 1e-7, 5e-324,
                                   1e-300, 123456789.125, 8.99e17, 9e17, 1e20, 0.499995, 0.500005,
                                   0.12501, 0.12499, 0.1250099999, 0.12500999999999, 2.00449999,
                                   0.1234501, 0.1234499, 99999999999.995, 1.0000049, 1.0000051};
    for (int i = 0; i <= 20000; ++i) {
        valores.push_back(i / 1000.0);   // every half at two places, e.g. 0.125
        valores.push_back(i / 10000.0);  // every half at three places, e.g. 0.0125
        valores.push_back(i * 0.001);    // the same with a product's noise
        valores.push_back(i * 0.0005 + 0.1 + 0.2);
        valores.push_back(i * 0.01 * 1.1); // a quantity times a price
        valores.push_back(i / 3.0);
        valores.push_back(i / 100000.0 + 100.0);
    }
    std::mt19937_64 aleatorio(20260101);
    std::uniform_real_distribution<double> amplo(0.0, 1e7);
    std::uniform_int_distribution<qint64> centavos(0, 99999999);
    for (int i = 0; i < 20000; ++i) {
        valores.push_back(amplo(aleatorio));
        valores.push_back(centavos(aleatorio) / 1000.0);
        valores.push_back(centavos(aleatorio) / 100000.0);
        valores.push_back(double(centavos(aleatorio)) * 0.001 * 1.05);
    }
    const std::size_t positivos = valores.size();
    for (std::size_t i = 0; i < positivos; ++i)
        valores.push_back(-valores[i]);

    int diferentes = 0;
    for (const double v : valores) {
        for (int casas = 0; casas <= 6; ++casas) {
            const double esperado = arredondaABNTPorTexto(v, casas);
            const double obtido = arredondaABNT(v, casas);
            if (std::memcmp(&esperado, &obtido, sizeof esperado) != 0 && ++diferentes <= 10)
                ADD_FAILURE() << std::setprecision(17) << v << " to " << casas << " places: " << obtido
                              << " instead of " << esperado;
        }
    }
    EXPECT_EQ(diferentes, 0);
    EXPECT_EQ(arredondaABNT(0.125, 2), 0.12);
    EXPECT_EQ(arredondaABNT(0.0125, 3), 0.012);
    EXPECT_EQ(arredondaABNT(-0.0135, 3), -0.014);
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
    EXPECT_FALSE(valorNota(nan, CampoNota::Valor).has_value());
    EXPECT_FALSE(valorNota(inf, CampoNota::Quantidade).has_value());
    EXPECT_EQ(formataValor(nan, 2), QStringLiteral("0,00"));
    EXPECT_FALSE(temTerceiraCasa(nan));
}


// Every field a person types a number in reads it by one rule: what is no plain amount, or is
// beyond the field's largest, is refused, never clamped or read from its digits.
TEST(Dinheiro, ValorDigitadoLidoEstritamente)
{
    const FormatoDigitado dinheiro{};
    const FormatoDigitado itemVenda{CasasUnitario, 9999999999999.0};
    const struct
    {
        const char *texto;
        FormatoDigitado formato;
        std::optional<double> valor;
    } casos[] = {
        {"1234,56", dinheiro, 1234.56},
        {"1.234,56", dinheiro, 1234.56},
        {"R$ 1.234,50", dinheiro, 1234.5},
        {" 10 % ", dinheiro, 10},
        {"-10", dinheiro, -10},
        {"12.5", dinheiro, 12.5},        // a keypad's point
        {"12.500", dinheiro, 12500},     // three digits after a point group thousands in money
        {"1.234.567", dinheiro, 1234567},
        {"999999999,99", dinheiro, 999999999.99},
        {"99999999999999", dinheiro, std::nullopt}, // never clamped to the largest
        {"1000000000", dinheiro, std::nullopt},
        {"1e300", dinheiro, std::nullopt},          // never 1.300,00 from its digits
        {"1E3", dinheiro, std::nullopt},
        {"12abc", dinheiro, std::nullopt},
        {"", dinheiro, std::nullopt},
        {"1,2,3", dinheiro, std::nullopt},
        {"1234.567", dinheiro, std::nullopt},
        {"nan", dinheiro, std::nullopt},
        {"inf", dinheiro, std::nullopt},
        {"--5", dinheiro, std::nullopt},
        {"1,5", itemVenda, 1.5},
        {"1.5", itemVenda, 1.5},
        {"0.250", itemVenda, 0.25},      // a weight with the keypad's point
        {"2.1234", itemVenda, 2.1234},
        {" 3,000 ", itemVenda, 3.0},
        {"99999999999", itemVenda, 99999999999.0},
        {"99999999999999", itemVenda, std::nullopt},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const std::optional<double> v = leValorDigitado(QString::fromUtf8(c.texto), c.formato);
        ASSERT_EQ(v.has_value(), c.valor.has_value());
        if (v)
            EXPECT_DOUBLE_EQ(*v, *c.valor);
    }
}

} // namespace
} // namespace corvane::core
