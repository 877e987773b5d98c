/*
 * Tests Decimal4, a fixed-point number kept as a qint64 count of ten-thousandths, and
 * formatDecimalDouble, which writes a double with a chosen number of places. Parsing, formatting,
 * exact arithmetic and rounding half away from zero are checked against fixed tables. Reading and
 * writing doubles are checked against reference lambdas built from the double's shortest decimal
 * text, over fixed values and seeded random ones. The fixed seeds make every failing value repeat
 * from run to run.
 */
#include "core/decimal4.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using corvane::core::Decimal4;
using corvane::core::formatDecimalDouble;

namespace {

// One row of expected output: the double, the places to write and the exact text; name is streamed
// with a failure to tell rows apart.
struct DoubleCase
{
    const char *name;
    double value;
    int places;
    const char *expected;
};

// Halves are decided on the shortest decimal text of the double, as a person reads the number:
// 2.675 is written 2.68 even though the nearest binary value lies slightly below 2.675.
TEST(Decimal4, DoublesRoundHalfAwayFromZeroOnTheirDecimalText)
{
    // Carries are traced through every digit: 9.995 at two places becomes 10.00, and 99.9999999 at
    // four grows a new integer digit.
    const DoubleCase cases[] = {
        {"half_up", 2.675, 2, "2.68"},
        {"half_up_1_005", 1.005, 2, "1.01"},
        {"half_negative", -2.675, 2, "-2.68"},
        {"below_half", 2.674999, 2, "2.67"},
        {"carry_into_units", 9.995, 2, "10.00"},
        {"carry_into_new_digit", 99.9999999, 4, "100.0000"},
        {"tiny_negative_is_unsigned_zero", -0.001, 2, "0.00"},
        {"point_one_plus_point_two", 0.1 + 0.2, 2, "0.30"},
        {"ten_places", 1.23456789012, 10, "1.2345678901"},
        {"large", 123456789012.345, 2, "123456789012.35"},
        {"exponent_small", 1e-7, 4, "0.0000"},
        {"exponent_large", 1e15, 2, "1000000000000000.00"},
        {"zero_places", 12.5, 0, "13"},
        {"carry_with_zero_places", 999.5, 0, "1000"},
        {"carry_into_units_one_place", 0.95, 1, "1.0"},
        {"negative_zero_is_unsigned", -0.0, 2, "0.00"},
        {"smallest_double", 5e-324, 17, "0.00000000000000000"},
        {"half_beyond_the_digits_kept", 0.000005, 5, "0.00001"},
        {"largest_integer_digits", 1e22, 1, "10000000000000000000000.0"},
    };
    // value_or("?") turns a refused value into a visible mismatch instead of dereferencing an
    // empty optional.
    for (const DoubleCase &c : cases)
        EXPECT_EQ(formatDecimalDouble(c.value, c.places).value_or(QStringLiteral("?")), QString::fromLatin1(c.expected))
            << c.name;
    // Non-finite input yields no text at all.
    EXPECT_FALSE(formatDecimalDouble(std::numeric_limits<double>::quiet_NaN(), 2));
    EXPECT_FALSE(formatDecimalDouble(std::numeric_limits<double>::infinity(), 2));
    // The third argument replaces only the decimal separator.
    EXPECT_EQ(*formatDecimalDouble(12.5, 2, u','), QStringLiteral("12,50"));
}

TEST(Decimal4, ParsesTextExactlyAndRoundsExtraPlaces)
{
    struct Case { const char *text; qint64 raw; };
    // raw is the value times 10000, so "12.5" gives 125000. A fifth place rounds half away from
    // zero, so " 1.23455 " gives 12346 and "-1.23455" gives -12346. Surrounding spaces, a leading
    // plus and a bare leading point are accepted.
    const Case good[] = {{"12.5", 125000}, {"0,0001", 1}, {"-3", -30000}, {"+7.25", 72500},
                         {" 1.23455 ", 12346}, {"1.23454", 12345}, {"-1.23455", -12346}, {".5", 5000},
                         {"922337203685.4775", 9223372036854775}};
    for (const Case &c : good) {
        const auto d = Decimal4::fromString(QString::fromLatin1(c.text));
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->raw(), c.raw) << c.text;
    }
    // Refused: empty text, an exponent, grouped thousands, several points, a lone sign, and digits
    // beyond the qint64 range.
    for (const char *bad : {"", "abc", "1e5", "1.000,00", "1.2.3", "-", "99999999999999999999"})
        EXPECT_FALSE(Decimal4::fromString(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Decimal4, FormatsWithExplicitPlacesAndSeparator)
{
    const Decimal4 d = Decimal4::fromRaw(123456); // 12.3456
    EXPECT_EQ(d.toString(2), QStringLiteral("12.35"));
    EXPECT_EQ(d.toString(4), QStringLiteral("12.3456"));
    // Places beyond four are padded with zeros, never invented.
    EXPECT_EQ(d.toString(10), QStringLiteral("12.3456000000"));
    EXPECT_EQ(d.toString(0), QStringLiteral("12"));
    EXPECT_EQ(d.toString(3, u','), QStringLiteral("12,346"));
    EXPECT_EQ(Decimal4::fromRaw(-50).toString(2), QStringLiteral("-0.01")); // -0.005 rounds away
    // -0.0049 rounds to zero, and that zero is written without a minus sign.
    EXPECT_EQ(Decimal4::fromRaw(-49).toString(2), QStringLiteral("0.00"));
    // min()+1 is the most negative raw whose negation still fits, and all of its digits are
    // written.
    EXPECT_EQ(Decimal4::fromRaw(std::numeric_limits<qint64>::min() + 1).toString(4),
              QStringLiteral("-922337203685477.5807"));
}

TEST(Decimal4, ArithmeticIsExact)
{
    // Ten items of 0.10 add up to exactly 1.00, where doubles drift.
    Decimal4 sum;
    // Each step adds raw 1000, so ten steps land on raw 10000 exactly.
    for (int i = 0; i < 10; ++i)
        sum += *Decimal4::fromString(u"0.1");
    EXPECT_EQ(sum, *Decimal4::fromString(u"1"));
    // 3.333 x 3 is 9.999, exact because the product needs no more than four places.
    EXPECT_EQ((*Decimal4::fromString(u"3.333") * *Decimal4::fromString(u"3")).toString(4), QStringLiteral("9.9990"));
    // 1.2345 x 1.5 = 1.85175 -> 1.8518 (half away from zero), negative alike.
    EXPECT_EQ((*Decimal4::fromString(u"1.2345") * *Decimal4::fromString(u"1.5")).raw(), 18518);
    EXPECT_EQ((*Decimal4::fromString(u"-1.2345") * *Decimal4::fromString(u"1.5")).raw(), -18518);
    // rounded(2) keeps the four-place scale and clears the last two digits: 1.2345 becomes 1.23
    // (raw 12300), and 1.235 becomes 1.24 (raw 12400).
    EXPECT_EQ(Decimal4::fromRaw(12345).rounded(2).raw(), 12300);
    EXPECT_EQ(Decimal4::fromRaw(12350).rounded(2).raw(), 12400);
    EXPECT_EQ(Decimal4::fromRaw(-12350).rounded(2).raw(), -12400);
    // The double nearest 2.675 lies just below it, yet it is read from its text as exactly 26750.
    EXPECT_EQ(Decimal4::fromDouble(2.675)->raw(), 26750);
    // Half of the fourth place rounds away from zero, to raw 1.
    EXPECT_EQ(Decimal4::fromDouble(0.00005)->raw(), 1);
    EXPECT_FALSE(Decimal4::fromDouble(1e300).has_value());
    // max/1000 scaled by 10000 cannot fit in qint64, so it is refused rather than wrapped.
    EXPECT_FALSE(Decimal4::fromInteger(std::numeric_limits<qint64>::max() / 1000).has_value());
}

// A float is read as its shortest text would be: the same count as writing that text with four
// places and reading it back, for amounts, tiny values, halves, large values and random doubles.
TEST(Decimal4, FromDoubleReadsTheFloatAsItsShortestText)
{
    // Reference path: write the double with four places, then parse that text.
    auto pelaEscrita = [](double v) -> std::optional<qint64> {
        const auto texto = formatDecimalDouble(v, Decimal4::Places);
        const auto d = texto ? Decimal4::fromString(*texto) : std::nullopt;
        return d ? std::optional<qint64>(d->raw()) : std::nullopt;
    };
    // The path under test: fromDouble directly, with no text in between.
    auto direto = [](double v) -> std::optional<qint64> {
        const auto d = Decimal4::fromDouble(v);
        return d ? std::optional<qint64>(d->raw()) : std::nullopt;
    };
    std::vector<double> casos = {0.0, -0.0, 1.0, -1.0, 0.1, 0.015, 1.005, 2.675, -2.675, 0.00005, 0.000049999,
                                 -0.00005, 0.00004999, 1e-7, 5e-5, 9.99995, 99999.99995, 123456789.12345,
                                 922337203685.4775, 922337203685.4776, 1e15, 9.2e14, -9.2e14, 1e300, -1e300,
                                 4.9e-324, 3.99 * 3, 0.1 + 0.2, 1234.5678, 7e22};
    std::mt19937_64 gerador(20261213);
    std::uniform_real_distribution<double> faixa(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i) {
        const double v = faixa(gerador);
        casos.push_back(v);
        casos.push_back(std::round(v * 100) / 100);   // amounts in cents
        casos.push_back(std::round(v) / 10000 + 0.00005); // at a half of the fourth place
        // Scaling by 2^-k for k from 0 to 59 is exact in binary and reaches tiny magnitudes.
        casos.push_back(std::ldexp(v, -int(gerador() % 60)));
    }
    for (double v : casos)
        EXPECT_EQ(direto(v), pelaEscrita(v)) << v;
    EXPECT_FALSE(Decimal4::fromDouble(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(Decimal4::fromDouble(-std::numeric_limits<double>::infinity()).has_value());
}

} // namespace

// A float is written from its shortest round-trip text: with 17 places, the text is exactly that
// text (as the standard library gives it) padded with zeros, for prices, quantities, sums of
// floats and random doubles.
TEST(Decimal4, DoublesAreWrittenFromTheirShortestText)
{
    // Reference text: to_chars in fixed format with no precision gives the shortest round-trip
    // form, which is then padded to 17 places.
    auto referencia = [](double v) -> std::optional<QString> {
        // 512 characters hold any double in fixed form, from the long run of zeros of 5e-324 to
        // the 309 digits of 1e308.
        char buf[512];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        QString texto = QString::fromLatin1(buf, r.ptr - buf);
        const qsizetype ponto = texto.indexOf(u'.');
        const qsizetype casas = ponto < 0 ? 0 : texto.size() - ponto - 1;
        // A value whose shortest text needs more than 17 places has no reference and is skipped.
        if (casas > 17)
            return std::nullopt;
        if (ponto < 0)
            texto += u'.';
        texto += QString(17 - casas, u'0');
        // Only an exact negative zero loses its sign, matching the unsigned zero that
        // formatDecimalDouble writes.
        if (texto == QStringLiteral("-0.00000000000000000"))
            texto.remove(0, 1);
        return texto;
    };
    std::vector<double> casos = {0.0, -0.0, 8.99, 0.1 + 0.2, 3.99 * 3, 1e14 + 0.5, 999999999999999.0, 1e15, 5e-5,
                                 0.29, 1.005, 2.675, 123456789.012345, 9007199254740993.0, 0.000123456789};
    // Cents, sevenfold thousandths and negative ten-thousandths, from 0 to 20000 inclusive.
    for (int i = 0; i <= 20000; ++i) {
        casos.push_back(i / 100.0);
        casos.push_back(i / 1000.0 * 7.0);
        casos.push_back(-i / 10000.0);
    }
    std::mt19937_64 gerador(20261213);
    std::uniform_real_distribution<double> faixa(-1e6, 1e6);
    for (int i = 0; i < 20000; ++i) {
        const double v = faixa(gerador);
        casos.push_back(v);
        casos.push_back(std::round(v * 1e4) / 1e4);
        casos.push_back(std::round(v * 1e10) / 1e10);
    }
    for (const double v : casos) {
        const auto esperado = referencia(v);
        if (!esperado)
            continue;
        // ASSERT stops at the first mismatch, so one fault does not flood the output across the
        // roughly 120000 values.
        ASSERT_EQ(formatDecimalDouble(v, 17), esperado) << v;
    }
}
