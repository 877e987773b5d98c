#include "report/numberformat.h"

#include "core/money.h"

namespace corvane::report {

QString formatNumber(double value, int decimals, bool thousands)
{
    // The money module's one formatter: a report shows an amount exactly as the screen does.
    return core::formataValor(value, decimals, thousands);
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
