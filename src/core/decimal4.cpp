#include "core/decimal4.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace corvane::core {

namespace {

__extension__ typedef __int128 Int128; // exact products of two 64-bit counts

// The shortest decimal digits that read back as `value` (a finite magnitude): value is
// 0.d0d1d2... x 10^ponto, so `ponto` digits stand before the decimal point. Answers the digit count.
int shortestDigits(double value, char (&digits)[32], int &ponto)
{
    // A magnitude of a few decimal places (a price, a quantity) is m / 10^k for the fewest places
    // k whose m reads back as the value: both are exact doubles and the division rounds as the
    // text is read. Below 10^15 no other text of k places reads back as the same value, so m's
    // digits are the shortest ones.
    static constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        digits[0] = '0';
        ponto = 1;
        return 1;
    }
    for (int k = 0; k < 16; ++k) {
        const double x = magnitude * kPotencias[k];
        if (!(x < 1e15))
            break;
        const qint64 m = qint64(x + 0.5);
        if (m == 0 || double(m) / kPotencias[k] != magnitude)
            continue;
        char texto[20];
        int n = 0;
        for (qint64 resto = m; resto > 0; resto /= 10)
            texto[n++] = char('0' + resto % 10);
        ponto = n - k;
        int fim = 0; // the trailing zeros go
        while (texto[fim] == '0')
            ++fim;
        int contagem = 0;
        for (int i = n - 1; i >= fim; --i)
            digits[contagem++] = texto[i];
        return contagem;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char *p = buf;
    if (p < res.ptr && *p == '-')
        ++p;
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.' && n < int(sizeof digits))
            digits[n++] = *p;
    int exponent = 0;
    bool expNegative = false;
    if (p < res.ptr) {
        ++p;
        if (*p == '-' || *p == '+')
            expNegative = *p++ == '-';
        for (; p < res.ptr; ++p)
            exponent = exponent * 10 + (*p - '0');
    }
    ponto = (expNegative ? -exponent : exponent) + 1;
    return n;
}

} // namespace

// The digits are rounded at `places` (halves away from zero) by carrying through the digits kept;
// the integer part loses its leading zeros and a value that rounds to zero has no sign.
char16_t *writeDecimalDouble(char16_t *end, double value, int places, QChar decimalChar)
{
    if (!std::isfinite(value))
        return nullptr;
    places = qBound(0, places, 17);
    char digits[32];
    int ponto = 0;
    const int n = shortestDigits(value, digits, ponto);
    // Every place from the first integer digit (at least the units) to the last decimal kept, after
    // a slot for a carry out of the first: kept[1 + i] is the digit i places after the first.
    const int inteiros = qMax(ponto, 1);
    const int total = inteiros + places;
    char kept[MaxDecimalDoubleText];
    const int deslocamento = inteiros - ponto; // how many places before digits[0] the first one stands
    kept[0] = '0';
    for (int i = 0; i < total; ++i) {
        const int k = i - deslocamento;
        kept[1 + i] = k >= 0 && k < n ? digits[k] : '0';
    }
    const int proximo = total - deslocamento; // the first digit dropped
    if (proximo >= 0 && proximo < n && digits[proximo] >= '5') {
        int i = total;
        for (; kept[i] == '9'; --i)
            kept[i] = '0';
        ++kept[i]; // at worst the carry slot
    }
    bool zero = true;
    char16_t *p = end;
    for (int i = total; i > inteiros; --i) {
        zero = zero && kept[i] == '0';
        *--p = char16_t(kept[i]);
    }
    if (places > 0)
        *--p = decimalChar.unicode();
    int primeiro = 0; // the integer part without its leading zeros ("0" when all are)
    while (primeiro < inteiros && kept[primeiro] == '0')
        ++primeiro;
    zero = zero && kept[primeiro] == '0';
    for (int i = inteiros; i >= primeiro; --i)
        *--p = char16_t(kept[i]);
    if (std::signbit(value) && !zero)
        *--p = u'-';
    return p;
}

std::optional<Decimal4> Decimal4::fromInteger(qint64 value)
{
    qint64 units = 0;
    if (__builtin_mul_overflow(value, Scale, &units))
        return std::nullopt;
    return fromRaw(units);
}

std::optional<Decimal4> Decimal4::fromString(QStringView text)
{
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A short text (a note's amount) cannot overflow: read in one plain pass.
    if (text.size() <= 14) {
        const char16_t *c = text.utf16();
        const qsizetype n = text.size();
        qsizetype i = 0;
        const bool negative = c[0] == u'-';
        if (negative || c[0] == u'+')
            ++i;
        qint64 whole = 0;
        int digits = 0;
        for (; i < n && c[i] >= u'0' && c[i] <= u'9'; ++i, ++digits)
            whole = whole * 10 + (c[i] - u'0');
        qint64 fraction = 0;
        int places = 0;
        bool up = false;
        if (i < n && (c[i] == u'.' || c[i] == u',')) {
            for (++i; i < n && c[i] >= u'0' && c[i] <= u'9'; ++i, ++places) {
                if (places < Places)
                    fraction = fraction * 10 + (c[i] - u'0');
                else if (places == Places)
                    up = c[i] >= u'5';
            }
        }
        if (i != n || digits + places == 0)
            return std::nullopt;
        for (int k = places; k < Places; ++k)
            fraction *= 10;
        const qint64 units = whole * Scale + fraction + (up ? 1 : 0);
        return fromRaw(negative ? -units : units);
    }
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++wholeDigits) {
        if (__builtin_mul_overflow(whole, qint64(10), &whole)
            || __builtin_add_overflow(whole, qint64(text[i].unicode() - '0'), &whole))
            return std::nullopt;
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < text.size() && (text[i] == u'.' || text[i] == u',')) {
        ++i;
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++fractionDigits) {
            const int digit = text[i].unicode() - '0';
            if (fractionDigits < Places)
                fraction = fraction * 10 + digit;
            else if (fractionDigits == Places)
                roundUp = digit >= 5;
        }
    }
    if (i != text.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;
    for (int k = fractionDigits; k < Places; ++k)
        fraction *= 10;
    qint64 units = 0;
    if (__builtin_mul_overflow(whole, Scale, &units) || __builtin_add_overflow(units, fraction, &units)
        || __builtin_add_overflow(units, qint64(roundUp ? 1 : 0), &units))
        return std::nullopt;
    return fromRaw(negative ? -units : units);
}

// The shortest round-trip digits are read straight into the count, rounded at the fifth decimal
// as the text would be: the same result as writing the text and reading it back, with no text.
std::optional<Decimal4> Decimal4::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const bool negative = std::signbit(value);
    char digits[32];
    int ponto = 0;
    const int n = shortestDigits(value, digits, ponto);
    // value = 0.d0d1d2... x 10^ponto: the count of ten-thousandths is made of the first
    // ponto + Places digits (zeros past the last), the next digit rounds it.
    const int kept = ponto + Places;
    qint64 units = 0;
    for (int i = 0; i < kept; ++i) {
        const int digit = i < n ? digits[i] - '0' : 0;
        if (__builtin_mul_overflow(units, qint64(10), &units) || __builtin_add_overflow(units, qint64(digit), &units))
            return std::nullopt;
    }
    if (kept >= 0 && kept < n && digits[kept] >= '5' && __builtin_add_overflow(units, qint64(1), &units))
        return std::nullopt;
    return fromRaw(negative ? -units : units);
}

Decimal4 Decimal4::rounded(int places) const
{
    if (places >= Places)
        return *this;
    if (places < 0)
        places = 0;
    qint64 factor = 1;
    for (int k = places; k < Places; ++k)
        factor *= 10;
    qint64 quotient = m_units / factor;
    const qint64 remainder = m_units % factor;
    if ((remainder < 0 ? -remainder : remainder) * 2 >= factor)
        quotient += m_units < 0 ? -1 : 1;
    return fromRaw(quotient * factor);
}

QString Decimal4::toString(int places, QChar decimalChar) const
{
    char16_t buffer[MaxTexto];
    char16_t *end = buffer + std::size(buffer);
    const char16_t *p = escrever(end, places, decimalChar);
    return QString(reinterpret_cast<const QChar *>(p), qsizetype(end - p));
}

char16_t *Decimal4::escrever(char16_t *end, int places, QChar decimalChar) const
{
    places = qBound(0, places, 10);
    const Decimal4 r = rounded(places);
    // Work on the magnitude as unsigned so that the smallest value has a magnitude too.
    const quint64 magnitude = r.m_units < 0 ? quint64(0) - quint64(r.m_units) : quint64(r.m_units);
    // Written right to left: sign, up to 20 integer digits, point, 10 places.
    char16_t *p = end;
    if (places > Places)
        for (int k = Places; k < places; ++k)
            *--p = u'0';
    quint64 fraction = magnitude % quint64(Scale);
    for (int k = Places; k > 0; --k) {
        if (k <= places)
            *--p = char16_t(u'0' + fraction % 10);
        fraction /= 10;
    }
    if (places > 0)
        *--p = decimalChar.unicode();
    quint64 whole = magnitude / quint64(Scale);
    do {
        *--p = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (r.m_units < 0)
        *--p = u'-';
    return p;
}

Decimal4 operator*(Decimal4 a, Decimal4 b)
{
    const Int128 product = Int128(a.m_units) * Int128(b.m_units);
    Int128 quotient = product / Decimal4::Scale;
    const Int128 remainder = product % Decimal4::Scale;
    if ((remainder < 0 ? -remainder : remainder) * 2 >= Decimal4::Scale)
        quotient += product < 0 ? -1 : 1;
    return Decimal4::fromRaw(qint64(quotient));
}

std::optional<QString> formatDecimalDouble(double value, int places, QChar decimalChar)
{
    char16_t buffer[MaxDecimalDoubleText];
    char16_t *const end = buffer + std::size(buffer);
    const char16_t *p = writeDecimalDouble(end, value, places, decimalChar);
    if (!p)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(p), qsizetype(end - p));
}

} // namespace corvane::core
