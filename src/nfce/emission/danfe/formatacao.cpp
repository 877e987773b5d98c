/*
 * Turns raw note fields into the forms the DANFE data sets print: a city name in upper case
 * without accents, a CNPJ or CPF with dots, slash and dash, a CEP as five digits, a hyphen and
 * three, and a telephone masked by its digit count. Two local helpers do the shared work: one
 * keeps only ASCII digits, the other maps a non-ASCII character to a base capital.
 */
#include "nfce/emission/danfe/formatacao.h"

namespace corvane::nfce {

namespace {

QString digitos(const QString &s)
{
    QString d;
    for (const QChar c : s)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}

// Characters in the listed ranges map to the capital returned; any other character that reaches
// here becomes a blank.
QChar baseMaiuscula(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0xC0 && u <= 0xC5) || (u >= 0xE0 && u <= 0xE5))
        return u'A';
    if (u == 0xC7 || u == 0xE7)
        return u'C';
    if ((u >= 0xC8 && u <= 0xCB) || (u >= 0xE8 && u <= 0xEB))
        return u'E';
    if ((u >= 0xCC && u <= 0xCF) || (u >= 0xEC && u <= 0xEF))
        return u'I';
    if (u == 0xD1 || u == 0xF1)
        return u'N';
    if ((u >= 0xD2 && u <= 0xD6) || (u >= 0xF2 && u <= 0xF6))
        return u'O';
    if ((u >= 0xD9 && u <= 0xDC) || (u >= 0xF9 && u <= 0xFC))
        return u'U';
    if (u == 0xDD || u == 0xFD || u == 0xFF)
        return u'Y';
    return u' ';
}

} // namespace

QString NormalizarMunicipio(const QString &nome)
{
    QString out;
    out.reserve(nome.size());
    for (const QChar c : nome) {
        if (c.unicode() < 128)
            out += c.toUpper();
        else
            out += baseMaiuscula(c);
    }
    return out;
}

QString FormatarCNPJouCPF(const QString &documento)
{
    QString d = digitos(documento);
    if (d.isEmpty())
        return QString();
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    // Any count other than 14 is read as a CPF: nine digits "123456789" become "00123456789" and
    // print as "001.234.567-89"; more than 11 digits keep only the first 11.
    d = d.size() > 11 ? d.left(11) : d.rightJustified(11, u'0');
    return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
}

QString FormatarCEP(int cep)
{
    QString d = QString::number(qAbs(cep));
    // Short numbers are left-filled to five digits and then zero-filled on the right: 123 gives
    // "00123000" and prints "00123-000", while 1310100 has seven digits, is left-filled to
    // "01310100" and prints "01310-100".
    if (d.size() < 5)
        d = d.rightJustified(5, u'0');
    if (d.size() == 5)
        d = d.leftJustified(8, u'0');
    else
        d = d.size() > 8 ? d.left(8) : d.rightJustified(8, u'0');
    return d.left(5) + u'-' + d.mid(5, 3);
}

QString FormatarFone(const QString &fone)
{
    const QString todos = digitos(fone);
    QString d = todos;
    while (d.startsWith(u'0'))
        d.remove(0, 1);
    // A number made only of zeros, or one with no digits, prints empty.
    if (d.isEmpty() || d == u"0")
        return QString();
    // Thirteen digits or more are read as a country code followed by the number: "5501198765432"
    // becomes "551198765432", which has twelve digits and prints "+55(11)9876-5432".
    if (d.size() > 12) {
        // Leading zeros after the country code go too.
        QString resto = d.mid(2);
        while (resto.startsWith(u'0'))
            resto.remove(0, 1);
        d = d.left(2) + resto;
    }
    QString mascara;
    switch (d.size()) {
    case 9: mascara = QStringLiteral("*****-****"); break;
    case 10:
        // A toll-free number given as 0800...: 0800-999-9999.
        if (todos.startsWith(u'0') && d.mid(1, 2) == u"00")
            mascara = QStringLiteral("****-***-****");
        else
            mascara = QStringLiteral("(**)****-****");
        break;
    case 11: mascara = QStringLiteral("(**)*****-****"); break;
    case 12: mascara = QStringLiteral("+**(**)****-****"); break;
    default:
        mascara = d.size() <= 8 ? QStringLiteral("****-****") : QStringLiteral("+**(**)*****-****");
        break;
    }
    // Digits fill the stars from the right; stars left over become "0".
    qsizetype k = d.size() - 1;
    // With "11987654321" every star of "(**)*****-****" is filled, giving "(11)98765-4321"; in the
    // toll-free mask, "8001234567" leaves the leftmost star for "0", giving "0800-123-4567".
    for (qsizetype i = mascara.size() - 1; i >= 0; --i) {
        if (mascara.at(i) != u'*')
            continue;
        mascara[i] = k >= 0 ? d.at(k--) : u'0';
    }
    return mascara;
}

} // namespace corvane::nfce
