// Exact decimal amounts of the note tree.
//
// A Decimal4 is a signed 64-bit count of ten-thousandths: 1.2345 is held as 12345. Every amount of
// the note (money, quantities, percentages) lives in it, so that sums of items equal the totals to
// the cent. Rounding only happens where a caller asks for it (rounded(), toString(), operator*),
// always to nearest with halves away from zero. Formatting takes its rules as arguments and never
// reads locale or other global state.
//
// Range: about +/-922,337,203,685.4775 (far beyond any note); conversions that would overflow
// report failure instead of wrapping.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace corvane::core {

class Decimal4
{
public:
    static constexpr int Places = 4;
    static constexpr qint64 Scale = 10000;

    constexpr Decimal4() = default;

    // The amount whose count of ten-thousandths is `units` (12345 is 1.2345).
    static constexpr Decimal4 fromRaw(qint64 units) { Decimal4 d; d.m_units = units; return d; }
    // A whole number; nullopt when it does not fit.
    static std::optional<Decimal4> fromInteger(qint64 value);
    // Decimal text such as "-12.5", "0,0001", "+3": digits with an optional sign and one "." or ","
    // as separator. More than four places are rounded (halves away from zero). Blanks around the
    // text are ignored; anything else (exponents, thousands separators, empty text) is refused.
    static std::optional<Decimal4> fromString(QStringView text);
    // A binary float, taken as the shortest decimal text that reads back as the same double
    // (so 2.675 is 2.675, not 2.67499999...) and then rounded to four places. NaN, infinities
    // and values out of range give nullopt.
    static std::optional<Decimal4> fromDouble(double value);

    constexpr qint64 raw() const { return m_units; }
    double toDouble() const { return double(m_units) / double(Scale); }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr bool isWhole() const { return m_units % Scale == 0; }

    // Rounded to `places` (0 to 4) decimal places, halves away from zero.
    Decimal4 rounded(int places) const;

    // Fixed-point text with exactly `places` decimals (0 to 10; beyond four the digits are zeros),
    // rounded half away from zero, "-" for negative values, no thousands separators. A value that
    // rounds to zero is written without sign.
    QString toString(int places, QChar decimalChar = u'.') const;
    // The same text written so that it ends right before `fim` (room for MaxTexto characters
    // before it), with nothing allocated; answers where it begins.
    static constexpr int MaxTexto = 40;
    char16_t *escrever(char16_t *fim, int places, QChar decimalChar = u'.') const;

    friend constexpr bool operator==(Decimal4 a, Decimal4 b) { return a.m_units == b.m_units; }
    friend constexpr auto operator<=>(Decimal4 a, Decimal4 b) { return a.m_units <=> b.m_units; }

    friend constexpr Decimal4 operator+(Decimal4 a, Decimal4 b) { return fromRaw(a.m_units + b.m_units); }
    friend constexpr Decimal4 operator-(Decimal4 a, Decimal4 b) { return fromRaw(a.m_units - b.m_units); }
    friend constexpr Decimal4 operator-(Decimal4 a) { return fromRaw(-a.m_units); }
    Decimal4 &operator+=(Decimal4 other) { m_units += other.m_units; return *this; }
    Decimal4 &operator-=(Decimal4 other) { m_units -= other.m_units; return *this; }
    // Product rounded to four places, halves away from zero (computed in 128 bits, exact).
    friend Decimal4 operator*(Decimal4 a, Decimal4 b);

private:
    qint64 m_units = 0;
};

// Decimal text of a binary float with exactly `places` decimals (0 to 10), correctly rounded from
// the float's shortest round-trip decimal form, halves away from zero; "-" for values below zero
// that do not round to zero. NaN and infinities give nullopt.
std::optional<QString> formatDecimalDouble(double value, int places, QChar decimalChar = u'.');
// The same text written so that it ends right before `end` (room for MaxDecimalDoubleText
// characters before it), with nothing allocated; answers where it begins, or nullptr for NaN and
// infinities.
inline constexpr int MaxDecimalDoubleText = 340;
char16_t *writeDecimalDouble(char16_t *end, double value, int places, QChar decimalChar = u'.');

} // namespace corvane::core

Q_DECLARE_METATYPE(corvane::core::Decimal4)
