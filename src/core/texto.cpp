/*
 * Zero-fills text or numbers to a width and keeps only the ASCII digits of a text; the number
 * overload formats the number first.
 */
#include "core/texto.h"

namespace corvane::core {

QString StrZero(const QString &texto, int width)
{
    return texto.rightJustified(width, QLatin1Char('0'));
}

QString StrZero(qint64 numero, int width)
{
    return StrZero(QString::number(numero), width);
}

QString SoNumeros(const QString &texto)
{
    QString result;
    // Only ASCII 0-9 pass; other Unicode digits are dropped.
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            result += c;
    }
    return result;
}

} // namespace corvane::core
