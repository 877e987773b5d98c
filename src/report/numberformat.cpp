#include "report/numberformat.h"

#include <cmath>

namespace corvane::report {

QString formatNumber(double value, int decimals, bool thousands)
{
    decimals = qBound(0, decimals, 10);
    const double scale = std::pow(10.0, decimals);
    // Half away from zero on the decimal text the value stands for (1e-9 absorbs the binary
    // error of amounts such as 2.675).
    double r = std::round(std::fabs(value) * scale + 1e-9 * scale) / scale;
    const bool negative = value < 0 && r != 0;
    QString digits = QString::number(r, 'f', decimals);
    QString intPart = digits.section(u'.', 0, 0);
    const QString frac = decimals > 0 ? digits.section(u'.', 1, 1) : QString();
    if (thousands) {
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u'.');
    }
    QString out = negative ? QStringLiteral("-") + intPart : intPart;
    if (decimals > 0)
        out += u',' + frac;
    return out;
}

QString formatMask(double value, const QString &mask)
{
    const qsizetype point = mask.indexOf(u'.');
    const QString intMask = point < 0 ? mask : mask.left(point);
    const QString fracMask = point < 0 ? QString() : mask.mid(point + 1);
    int fixed = 0;
    int optional = 0;
    for (const QChar c : fracMask) {
        if (c == u'0')
            ++fixed;
        else if (c == u'#')
            ++optional;
    }
    QString text = formatNumber(value, fixed + optional, intMask.contains(u','));
    if (optional > 0) {
        // Drop the trailing zeros of the optional places.
        int drop = 0;
        while (drop < optional && text.endsWith(u'0')) {
            text.chop(1);
            ++drop;
        }
        if (text.endsWith(u','))
            text.chop(1);
    }
    return text;
}

} // namespace corvane::report
