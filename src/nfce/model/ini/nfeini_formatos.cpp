/*
 * Reads and writes the fixed value formats of the note INI. The readers accept blanks around the
 * text, either "." or "," as the decimal separator, "0x" hexadecimal integers, and dates in
 * day-first or year-first order. They report failure through an ok flag or an empty optional. The
 * writers use a decimal comma with no trailing zeros and dd/MM/yyyy dates, and give an empty text
 * for an invalid date.
 */
#include "nfce/model/ini/nfeini_formatos.h"

#include <QLocale>
#include <QRegularExpression>

namespace corvane::nfce::ini {

QString n3(int n)
{
    // rightJustified pads but never truncates: 7 gives "007" and 1234 stays "1234".
    return QString::number(n).rightJustified(3, u'0');
}

int lerInteiro(const QString &texto, bool &ok)
{
    const QString t = texto.trimmed();
    // "0x1F" and "0X1f" both read as 31; anything else is read in base 10.
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        return t.mid(2).toInt(&ok, 16);
    return t.toInt(&ok, 10);
}

namespace {

// The text with its one decimal separator as "."; empty when it has more than one.
QString normalizarDecimal(const QString &texto)
{
    QString t = texto.trimmed();
    t.replace(u',', u'.');
    // "1.234,5" becomes "1.234.5", which has two dots, so the result is empty and callers treat
    // the text as unreadable.
    return t.count(u'.') > 1 ? QString() : t;
}

// Trailing zeros are stripped only when there is a decimal point, so "100" keeps its zeros. For
// example "12.500" gives "12,5" and "3.000" gives "3".
QString semZerosFinais(QString t)
{
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    // Stripping "-0.0000" leaves "-0", which is written as plain "0".
    if (t == QStringLiteral("-0"))
        t = QStringLiteral("0");
    return t.replace(u'.', u',');
}

} // namespace

std::optional<Decimal4> lerDecimal(const QString &texto)
{
    const QString t = normalizarDecimal(texto);
    if (t.isEmpty())
        return std::nullopt;
    // When Decimal4 rejects the text, a C-locale double parse is tried, so a form that QLocale::c
    // accepts but Decimal4 does not is still read, through fromDouble.
    if (auto d = Decimal4::fromString(t))
        return d;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? Decimal4::fromDouble(v) : std::nullopt;
}

double lerDouble(const QString &texto, bool &ok)
{
    const QString t = normalizarDecimal(texto);
    // ok is cleared first, so an empty or multi-separator text reports failure with 0.0.
    ok = false;
    return t.isEmpty() ? 0.0 : QLocale::c().toDouble(t, &ok);
}

QDateTime lerDataHora(const QString &texto, bool &ok)
{
    const QString t = texto.trimmed();
    // ok starts true, so empty text and "0" are accepted as no date.
    ok = true;
    if (t.isEmpty() || t == QStringLiteral("0"))
        return QDateTime();
    static const QRegularExpression dia(QStringLiteral(
        "^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4})(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression ano(QStringLiteral(
        "^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    int d = 0, m = 0, a = 0;
    QRegularExpressionMatch r = dia.match(t);
    if (r.hasMatch()) {
        d = r.captured(1).toInt();
        m = r.captured(2).toInt();
        a = r.captured(3).toInt();
    } else {
        r = ano.match(t);
        if (!r.hasMatch()) {
            ok = false;
            return QDateTime();
        }
        a = r.captured(1).toInt();
        m = r.captured(2).toInt();
        d = r.captured(3).toInt();
    }
    // Impossible dates such as 31/02/2024 give an invalid QDate and fail below.
    const QDate date(a, m, d);
    // Without a time the value is midnight. Without seconds, captured(6) is empty and toInt gives
    // 0.
    const QTime time = r.captured(4).isEmpty()
                           ? QTime(0, 0)
                           : QTime(r.captured(4).toInt(), r.captured(5).toInt(), r.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) {
        ok = false;
        return QDateTime();
    }
    return QDateTime(date, time);
}

QString numero(Decimal4 valor)
{
    return semZerosFinais(valor.toString(4));
}

QString numero(double valor)
{
    QString t = QString::number(valor, 'g', 15);
    // Very large or small values come out of 'g' in exponent form, so they are redone in fixed
    // form with 10 decimals. For example 1e-5 ends as "0,00001".
    if (t.contains(u'e') || t.contains(u'E'))
        t = QString::number(valor, 'f', 10);
    return semZerosFinais(t);
}

QString data(const QDateTime &valor)
{
    return valor.isValid() ? valor.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString dataHora(const QDateTime &valor)
{
    if (!valor.isValid())
        return QString();
    // A real 00:00:00 time is written as the date alone, and reading that text back gives midnight
    // again.
    if (valor.time() == QTime(0, 0))
        return data(valor);
    return valor.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace corvane::nfce::ini
