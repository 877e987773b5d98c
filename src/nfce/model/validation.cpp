/*
 * Provides the checks and text helpers of the note model: the state-code table, the 44-digit
 * access key, and checks of city, country and service-list codes, ValidarISUF registrations and
 * the numeric code. It also provides the functions that escape, unescape, strip accents from and
 * decode text for XML. Every access-key function first reduces its input with SoDigitos and reads
 * parts by 1-based positions through keyPart, so separators in a key are ignored.
 * AcrescentarTextoXML is the single pass that removes accents, escapes, collapses blanks, replaces
 * line breaks and trims. FiltrarTextoXML wraps it, and RestaurarTextoXML reverses the escaping.
 */
#include "nfce/model/validation.h"

#include "nfce/model/exceptions.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace corvane::nfce {

namespace {

// One row of the state table: the two-letter abbreviation and its numeric code.
struct StateCode
{
    const char *uf;
    int code;
};

// IBGE state codes.
constexpr std::array<StateCode, 27> kStates = {{
    {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
    {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
    {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
    {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53},
}};

// Only '0' to '9' count; digits of other scripts would break the arithmetic that subtracts '0'.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Integer of a text made only of ASCII digits (no sign, no blanks).
std::optional<qint64> digitsToInt(QStringView text)
{
    // The 18-digit limit keeps the loop from overflowing, since eighteen nines still fit in a
    // qint64.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Positions are 1-based, as in the key's layout table.
QStringView keyPart(const QString &digits, int from, int to)
{
    // A start past the end gives an empty view, and mid clips an end past it: a 40-digit text read
    // at 36 to 43 gives five digits.
    if (from > digits.size())
        return {};
    return QStringView(digits).mid(from - 1, to - from + 1);
}

int keyPartInt(const QString &digits, int from, int to)
{
    // An empty or non-digit part reads as 0.
    return int(digitsToInt(keyPart(digits, from, to)).value_or(0));
}

} // namespace

// --- State codes --------------------------------------------------------------------------

QString CodigoParaUF(int codigo)
{
    // Codes 90 and 91 are not in the table yet map to "DF"; the reverse lookup UFparaCodigo("DF")
    // gives 53.
    if (codigo == 90 || codigo == 91)
        return QStringLiteral("DF");
    for (const StateCode &s : kStates)
        if (s.code == codigo)
            return QString::fromLatin1(s.uf);
    return QString();
}

int UFparaCodigo(const QString &uf)
{
    // The match is exact and case-sensitive, so "sp" gives 0.
    for (const StateCode &s : kStates)
        if (uf == QLatin1String(s.uf))
            return s.code;
    return 0;
}

bool ValidarUF(const QString &uf)
{
    // "EX" is accepted alongside the 27 states.
    return uf == u"EX" || UFparaCodigo(uf) != 0;
}

bool ValidarCodigoUF(int codigo)
{
    return codigo == 90 || codigo == 91 || !CodigoParaUF(codigo).isEmpty();
}

// --- Access key ---------------------------------------------------------------------------

bool CalcularDigitoChaveAcesso(int &digito, const QString &texto)
{
    const QString digits = SoDigitos(texto);
    digito = 0;
    // With fewer than 43 digits, digito stays 0. With more than 43, the digit is computed from the
    // first 43 but false is returned.
    if (digits.size() < 43)
        return false;
    int sum = 0;
    int weight = 2;
    // Weights run 2, 3 up to 9 and then restart at 2, starting from the rightmost of the first 43
    // digits. A remainder of 0 or 1 gives 0 and any other remainder r gives 11 − r: a sum of 102
    // leaves 3, giving 8.
    for (int i = 42; i >= 0; --i) {
        sum += (digits[i].unicode() - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    digito = r <= 1 ? 0 : 11 - r;
    return digits.size() == 43;
}

bool ValidarChaveAcesso(const QString &chave)
{
    const QString digits = SoDigitos(chave);
    if (digits.size() != 44)
        return false;
    int digito = 0;
    // The 44th digit must equal the digit computed from the first 43.
    if (!CalcularDigitoChaveAcesso(digito, digits.left(43)) || digito != digits[43].unicode() - '0')
        return false;
    // Positions 1 to 2 must be a state code and 3 to 6 a year and month.
    if (!ValidarCodigoUF(keyPartInt(digits, 1, 2)))
        return false;
    if (!ValidarAAMM(keyPart(digits, 3, 6).toString()))
        return false;
    // For a series from 920 to 969, positions 10 to 20 (11 digits) are checked as a CPF; any other
    // series checks positions 7 to 20 (14 digits) as a CNPJ.
    const int serie = keyPartInt(digits, 23, 25);
    if (serie >= 920 && serie <= 969)
        return ValidarCPF(keyPart(digits, 10, 20).toString());
    return ValidarCNPJ(keyPart(digits, 7, 20).toString());
}

QString ExtrairModeloChaveAcesso(const QString &chave)
{
    // The model is returned only for a key that passes every check. The series, code and
    // emission-type readers below therefore fall back to the ordinary layout for any key that
    // fails.
    if (!ValidarChaveAcesso(chave))
        return QString();
    return keyPart(SoDigitos(chave), 21, 22).toString();
}

int ExtrairUFChaveAcesso(const QString &chave)
{
    // Nothing is validated here: a short or malformed key still gives its first two digits, or 0.
    return keyPartInt(SoDigitos(chave), 1, 2);
}

QString ExtrairCNPJChaveAcesso(const QString &chave)
{
    return keyPart(SoDigitos(chave), 7, 20).toString();
}

int ExtrairSerieChaveAcesso(const QString &chave)
{
    const QString digits = SoDigitos(chave);
    // For model "59" the series spans positions 23 to 31; otherwise it spans 23 to 25.
    if (ExtrairModeloChaveAcesso(chave) == u"59")
        return keyPartInt(digits, 23, 31);
    return keyPartInt(digits, 23, 25);
}

int ExtrairCodigoChaveAcesso(const QString &chave)
{
    const QString digits = SoDigitos(chave);
    // For model "59" the code spans positions 38 to 43; otherwise it spans 36 to 43.
    if (ExtrairModeloChaveAcesso(chave) == u"59")
        return keyPartInt(digits, 38, 43);
    return keyPartInt(digits, 36, 43);
}

int ExtrairTipoEmissaoChaveAcesso(const QString &chave)
{
    // A model "59" key has no emission-type digit read here, so the answer is 0.
    if (ExtrairModeloChaveAcesso(chave) == u"59")
        return 0;
    return keyPartInt(SoDigitos(chave), 35, 35);
}

int ExtrairDigitoChaveAcesso(const QString &chave)
{
    const QString digits = SoDigitos(chave);
    // Throws only when there is no digit at all; otherwise the last digit is returned whatever the
    // key's length.
    if (digits.isEmpty())
        throw EFiscalDFeException(QStringLiteral("\"%1\" não é um número válido").arg(chave));
    return digits.back().unicode() - '0';
}

// --- Other checks -------------------------------------------------------------------------

bool ValidarAAMM(const QString &aamm)
{
    // The text must be four ASCII digits ending in a month from 01 to 12, while the year digits
    // are free: "2413" fails and "0001" passes.
    if (aamm.size() != 4)
        return false;
    const auto value = digitsToInt(aamm);
    if (!value)
        return false;
    const int month = int(*value % 100);
    return month >= 1 && month <= 12;
}

bool ValidarCodigoMunicipio(int codigo)
{
    // This one code is accepted outright.
    if (codigo == 9999999)
        return true;
    static const QList<int> exceptions = {2201919, 2202251, 2201988, 2611533, 3117836,
                                          3152131, 4305871, 5203939, 5203962};
    // A code that shares its first six digits with a listed code is accepted only when it is
    // exactly that code, and its check digit is never computed.
    const QString text = QString::number(codigo);
    for (int exception : exceptions)
        if (text.left(6) == QString::number(exception).left(6))
            return exceptions.contains(codigo);
    // Any other code needs seven digits, a valid state prefix, and positions 3 to 6 other than
    // "0000".
    if (text.size() != 7 || codigo < 0)
        return false;
    if (!ValidarCodigoUF(text.left(2).toInt()) || text.mid(2, 4) == u"0000")
        return false;
    // Each of the first six digits is weighted 1, 2, 1, 2 in turn, and a product of two digits is
    // replaced by the sum of its digits. For 3550308: 3+1+5+0+3+0 = 12, so the expected last digit
    // is 10 − 2 = 8.
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        int product = (text[i].unicode() - '0') * (i % 2 == 0 ? 1 : 2);
        if (product >= 10)
            product = product / 10 + product % 10;
        sum += product;
    }
    const int d = sum % 10;
    return text[6].unicode() - '0' == (d == 0 ? 0 : 10 - d);
}

int ValidarCodigoPais(int codigo)
{
    // A code in this list returns 1 without its check digit being computed.
    static const QStringList listed = QStringLiteral(
        "0132 7560 0175 0230 0370 0400 0418 0434 0477 0531 0590 0639 0647 0655 0698 0728 0736 0779 "
        "0809 0817 0833 0850 0876 0884 2291 0906 0973 0981 1015 1058 1082 1112 0310 1155 1198 1279 "
        "1457 1414 1490 1511 1546 1376 1538 7889 1589 1600 1635 5118 7412 1651 1694 1732 1775 8885 "
        "1830 1872 1902 1937 1961 1988 1953 1996 2321 7838 2356 2402 6874 2445 2399 2437 2470 2461 "
        "2453 2496 2518 2534 2550 2593 8702 2674 2712 1619 2755 2810 2852 2895 2917 2933 2976 3018 "
        "3050 3093 3131 3174 1504 3379 3255 3298 3344 3310 3417 3450 3514 3557 3573 3611 3654 3727 "
        "3697 3751 3794 3832 3867 3913 3999 1508 3964 4030 4111 4200 4235 4260 4278 4316 4340 4383 "
        "4405 4421 4456 4472 4499 4502 4525 4553 4588 4618 4642 4677 3595 4723 4740 4766 4774 4855 "
        "4880 4936 0930 4995 4901 5053 4944 4952 4979 4985 5010 5070 5088 5177 5215 5258 5282 5312 "
        "5355 5380 5428 5487 5568 5665 5738 5754 5800 5452 5762 5860 5894 5932 5991 6033 6114 6076 "
        "6238 6254 6289 6408 6475 6602 6700 6750 6769 6858 6781 6777 6904 6912 6971 7102 7153 6955 "
        "7005 7056 7285 7358 7370 7315 7447 7480 7501 7544 7595 7641 7676 7706 7722 7765 7803 7919 "
        "7820 7951 8001 8109 8052 8150 8206 8230 8249 8273 8281 8311 8338 8451 8478 5517 8486 8508 "
        "8583 8630 8664 8737 8907 6653").split(u' ');
    // Padded or cut to the last four characters: 105 becomes "0105". For a negative code the sign
    // stays among the four ("00-5") and makes the digit test below return −1.
    const QString text = (QStringLiteral("0000") + QString::number(codigo)).right(4);
    if (listed.contains(text))
        return 1;
    // Weights 4, 3 and 2 apply to the first three digits. A remainder below 2 expects 0 and any
    // other remainder expects 11 − remainder. "0105" sums to 3, expects 8, and gives −1.
    int sum = 0;
    const int weights[3] = {4, 3, 2};
    for (int i = 0; i < 3; ++i) {
        if (!isAsciiDigit(text[i]))
            return -1;
        sum += (text[i].unicode() - '0') * weights[i];
    }
    const int r = sum % 11;
    const int expected = r < 2 ? 0 : 11 - r;
    return text[3].unicode() - '0' == expected ? 0 : -1;
}

bool ValidarItemListaServico(int codigo)
{
    struct Range { int from; int to; };
    static const Range ranges[] = {
        {101, 108}, {201, 201}, {302, 305}, {401, 423}, {501, 509}, {601, 605}, {701, 713},
        {716, 722}, {801, 802}, {901, 903}, {1001, 1010}, {1101, 1104}, {1201, 1217},
        {1302, 1305}, {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724},
        {1801, 1801}, {1901, 1901}, {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301},
        {2401, 2401}, {2501, 2504}, {2601, 2601}, {2701, 2701}, {2801, 2801}, {2901, 2901},
        {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301}, {3401, 3401}, {3501, 3501},
        {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001}};
    // Ranges are inclusive; a code between ranges, such as 714 or 715, is refused.
    for (const Range &r : ranges)
        if (codigo >= r.from && codigo <= r.to)
            return true;
    return false;
}

bool ValidarISUF(const QString &isuf)
{
    const QString digits = SoDigitos(isuf);
    // Only the first nine digits count: weights 9 down to 2 apply to the first eight, a result of
    // 10 or 11 becomes 0, and it must equal the ninth digit.
    if (digits.size() < 9)
        return false;
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (digits[i].unicode() - '0') * (9 - i);
    int expected = 11 - sum % 11;
    if (expected > 9)
        expected = 0;
    return digits[8].unicode() - '0' == expected;
}

bool ValidarModeloRefNF(int modelo, double versao)
{
    // Model 1 is accepted in any layout, model 2 only from layout 4.00.
    return modelo == 1 || (versao >= 4 && modelo == 2);
}

bool ValidarCodigoNumerico(int cNF, int nNF)
{
    // The code is refused when it equals the note number, repeats one digit (33333333), or ascends
    // with wrap-around from any digit (12345678, 90123456).
    if (cNF == nNF)
        return false;
    for (int digit = 0; digit <= 9; ++digit) {
        if (cNF == digit * 11111111)
            return false;
        int run = 0;
        for (int k = 0; k < 8; ++k)
            run = run * 10 + (digit + k) % 10;
        if (cNF == run)
            return false;
    }
    return true;
}

// --- Text helpers -------------------------------------------------------------------------

int ContarCaracteres(const QString &texto)
{
    return ContarCaracteres(QStringView(texto));
}

int ContarCaracteres(QStringView texto)
{
    int count = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString SoDigitos(const QString &texto)
{
    // A text of digits only (a CFOP, a code) is itself.
    bool soDigitos = !texto.isEmpty();
    for (qsizetype i = 0; soDigitos && i < texto.size(); ++i)
        soDigitos = isAsciiDigit(texto[i]);
    // A text made only of digits is returned as it stands, without a copy being built.
    if (soDigitos)
        return texto;
    QString out;
    out.reserve(texto.size());
    if (texto.isEmpty())
        return out;
    // The digits written in place, then the text cut to them.
    out.resize(texto.size());
    QChar *destino = out.data();
    for (QChar c : texto)
        if (isAsciiDigit(c))
            *destino++ = c;
    // The final length is the number of digits written.
    out.resize(destino - out.constData());
    return out;
}

QString TrimControle(const QString &texto)
{
    qsizetype begin = 0;
    qsizetype end = texto.size();
    // Everything at or below U+0020 is trimmed, control characters included, while U+00A0 and
    // other non-ASCII blanks are kept.
    while (begin < end && texto[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && texto[end - 1].unicode() <= 0x20)
        --end;
    return texto.mid(begin, end - begin);
}

namespace {

// True when accent removal would leave the text as it is: printable ASCII, line feeds and
// carriage returns only.
bool semAcentosNemControles(QStringView texto)
{
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u < 0x20 || u >= 0x7f) && u != u'\n' && u != u'\r')
            return false;
    }
    return true;
}

} // namespace

QString RemoverAcentos(const QString &texto)
{
    // A text that is already printable ASCII is returned as it stands.
    if (semAcentosNemControles(texto))
        return texto;
    // Compatibility decomposition splits letters from their marks ("ç" becomes "c" plus a mark)
    // and splits ligatures ("ﬁ" becomes "fi").
    const QString decomposed = texto.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        const char16_t u = c.unicode();
        // Tabs, other control characters and every non-ASCII character left after decomposition
        // become a blank: "Ação" gives "Acao", while "ß" gives " ".
        if ((u >= 0x20 && u < 0x7f) || u == u'\n' || u == u'\r')
            out += c;
        else if (!c.isLowSurrogate()) // a character outside the BMP becomes one blank
            out += u' ';
    }
    return out;
}

namespace {

// RemoverAcentos of a text whose characters all lie below U+0100, one character at a time from a
// table that RemoverAcentos itself made for each of them: each such character decomposes on its
// own (only the marks it decomposes into could be reordered, and they are removed), so the text
// comes out as RemoverAcentos would give it whole. A null text when some character lies above.
QString semAcentosLatin1(QStringView texto)
{
    // Built once, on first use, from RemoverAcentos itself, so the table and the whole-text path
    // cannot disagree.
    static const std::array<QString, 256> tabela = [] {
        std::array<QString, 256> t;
        for (int c = 0; c < 256; ++c)
            t[std::size_t(c)] = RemoverAcentos(QString(QChar(char16_t(c))));
        return t;
    }();
    for (QChar c : texto)
        if (c.unicode() > 0xff)
            return QString();
    // Each letter's text copied into a text of the whole size at once.
    qsizetype total = 0;
    for (QChar c : texto)
        total += tabela[c.unicode()].size();
    QString out;
    // reserve makes even an empty answer non-null, so the caller's isNull test takes it as a
    // result and not as the above-U+00FF case.
    if (total == 0) {
        out.reserve(texto.size() + 8);
        return out;
    }
    out.resize(total);
    char16_t *destino = reinterpret_cast<char16_t *>(out.data());
    for (QChar c : texto) {
        const QString &troca = tabela[c.unicode()];
        const char16_t *origem = reinterpret_cast<const char16_t *>(troca.constData());
        for (qsizetype k = 0; k < troca.size(); ++k)
            *destino++ = origem[k];
    }
    return out;
}

} // namespace

void AcrescentarTextoXML(QString &destino, QStringView texto, bool retirarEspacos, bool retirarAcentos,
                         bool substituirQuebrasLinha, QStringView quebraDeLinha)
{
    QString semAcentos;
    // The per-character table is tried first; RemoverAcentos runs on the whole text only when some
    // character lies above U+00FF.
    if (retirarAcentos && !semAcentosNemControles(texto)) {
        semAcentos = semAcentosLatin1(texto);
        if (semAcentos.isNull())
            semAcentos = RemoverAcentos(texto.toString());
        texto = semAcentos;
    }
    // Line breaks are replaced only in a text that is not blank.
    bool quebras = false;
    if (substituirQuebrasLinha) {
        for (QChar c : texto) {
            if (!c.isSpace()) {
                quebras = true;
                break;
            }
        }
    }
    // With "\n" as the break, an LF stays in the run and only a CR or a CR LF becomes "\n". Any
    // other break text replaces each CR, LF and CR LF.
    const bool quebraEhLF = quebraDeLinha == u"\n";
    const qsizetype inicio = destino.size();
    // Plain runs are appended whole; only the characters that change are handled one by one.
    const qsizetype n = texto.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = texto[i].unicode();
        QStringView troca;
        switch (c) {
        case u'&':
            troca = u"&amp;";
            break;
        case u'<':
            troca = u"&lt;";
            break;
        case u'>':
            troca = u"&gt;";
            break;
        case u'"':
            troca = u"&quot;";
            break;
        case u'\'':
            troca = u"&#39;";
            break;
        case u' ':
            // A run of blanks keeps its first one.
            if (!retirarEspacos || i == 0 || texto[i - 1] != u' ')
                continue;
            break;
        case u'\r':
        case u'\n':
            if (!quebras || (c == u'\n' && quebraEhLF))
                continue;
            troca = quebraEhLF ? QStringView(u"\n") : quebraDeLinha;
            break;
        default:
            continue;
        }
        // Flushes the unchanged run before the replacement. A dropped blank has an empty troca, so
        // "a   b" with retirarEspacos gives "a b".
        destino += texto.mid(run, i - run);
        destino += troca;
        if (c == u'\r' && i + 1 < n && texto[i + 1] == u'\n')
            ++i; // CR LF is one break
        run = i + 1;
    }
    destino += texto.mid(run);
    // Trim what was appended: blanks and control characters at both ends.
    qsizetype fim = destino.size();
    // Only the appended part is trimmed: appending " x " to "a " gives "a x", and the blank
    // already in destino stays.
    while (fim > inicio && destino[fim - 1].unicode() <= 0x20)
        --fim;
    destino.truncate(fim);
    qsizetype primeiro = inicio;
    while (primeiro < fim && destino[primeiro].unicode() <= 0x20)
        ++primeiro;
    if (primeiro > inicio)
        destino.remove(inicio, primeiro - inicio);
}

QString FiltrarTextoXML(bool retirarEspacos, const QString &texto, bool retirarAcentos,
                        bool substituirQuebrasLinha, const QString &quebraDeLinha)
{
    QString out;
    AcrescentarTextoXML(out, texto, retirarEspacos, retirarAcentos, substituirQuebrasLinha, quebraDeLinha);
    return out;
}

namespace {

// The character named by a numeric reference body ("x20AC" or "8364"); nullopt when the body is
// not a well-formed reference to a valid code point.
std::optional<char32_t> codePointOf(QStringView body)
{
    int base = 10;
    // x or X marks hexadecimal. At most eight body digits means toUInt cannot overflow.
    if (body.startsWith(u'x') || body.startsWith(u'X')) {
        base = 16;
        body = body.mid(1);
    }
    if (body.isEmpty() || body.size() > 8)
        return std::nullopt;
    for (QChar c : body) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!isAsciiDigit(c) && !(base == 16 && hex))
            return std::nullopt;
    }
    bool ok = false;
    const uint codePoint = body.toUInt(&ok, base);
    // Zero, values above U+10FFFF and surrogate values are refused, so "&#0;" and "&#xD800;" stay
    // as typed.
    if (!ok || codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    return char32_t(codePoint);
}

} // namespace

qsizetype PosicaoByteInvalidoUTF8(QByteArrayView bytes)
{
    // Returns the index of the first byte that starts an invalid, overlong, surrogate, above-range
    // or cut-off sequence, or −1 when every sequence is valid.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char min2 = 0x80, max2 = 0xBF; // the range the second byte must be in
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                min2 = 0xA0; // overlong
            else if (c == 0xED)
                max2 = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                min2 = 0x90; // overlong
            else if (c == 0xF4)
                max2 = 0x8F; // above U+10FFFF
        } else {
            // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF never start a sequence: they are either a stray
            // continuation byte, a lead that could only be overlong, or a lead above the range.
            return i;
        }
        // A sequence cut off by the end returns its lead byte's position: bytes 41 E2 82 give 1.
        if (i + extra >= n)
            return i;
        // The narrowed second-byte ranges reject overlong and surrogate forms: E0 80 80 gives 0.
        if (p[i + 1] < min2 || p[i + 1] > max2)
            return i;
        for (int k = 2; k <= extra; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += extra + 1;
    }
    return -1;
}

QString DecodificarUTF8(QByteArrayView bytes, qsizetype *posicaoInvalida)
{
    // A leading UTF-8 byte order mark is dropped, and the reported position counts from the byte
    // after it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (posicaoInvalida)
        *posicaoInvalida = PosicaoByteInvalidoUTF8(bytes);
    // The text is decoded even when invalid bytes are present, so the position is the caller's
    // only sign of them.
    return QString::fromUtf8(bytes);
}

QString EscaparTextoXML(QString texto)
{
    // The ampersand is replaced first so the entities added by the later lines are not escaped
    // again: "<" gives "&lt;", not "&amp;lt;".
    texto.replace(u'&', QStringLiteral("&amp;"));
    texto.replace(u'<', QStringLiteral("&lt;"));
    texto.replace(u'>', QStringLiteral("&gt;"));
    texto.replace(u'"', QStringLiteral("&quot;"));
    texto.replace(u'\'', QStringLiteral("&#39;"));
    return texto;
}

QString RestaurarTextoXML(const QString &texto)
{
    constexpr qsizetype kMaxReferenciaNumerica = 16;
    const QString cdataOpen = QStringLiteral("<![CDATA[");
    const qsizetype cdata = texto.indexOf(cdataOpen);
    // Only the first opener and the first "]]>" left after it are removed. The text is not
    // decoded, and anything outside the section is kept.
    if (cdata >= 0) {
        QString text = texto;
        text.remove(cdata, cdataOpen.size());
        const qsizetype close = text.indexOf(QStringLiteral("]]>"));
        if (close >= 0)
            text.remove(close, 3);
        return TrimControle(text);
    }
    if (!texto.contains(u'&'))
        return TrimControle(texto);
    // One pass: each reference is decoded once, so "&amp;lt;" gives "&lt;" (the text that was
    // typed), never "<". A reference that is not well formed is kept as it stands.
    static constexpr struct
    {
        std::u16string_view nome;
        char16_t caractere;
    } kNomeadas[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&#39;", u'\''}};
    QString out;
    out.reserve(texto.size());
    const QStringView text(texto);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, amp - i);
        const QStringView rest = text.mid(amp);
        bool decoded = false;
        for (const auto &nomeada : kNomeadas) {
            // Named references match literally and case-sensitively, so "&AMP;" is kept as typed.
            if (rest.startsWith(QStringView(nomeada.nome.data(), qsizetype(nomeada.nome.size())))) {
                out += QChar(nomeada.caractere);
                i = amp + qsizetype(nomeada.nome.size());
                decoded = true;
                break;
            }
        }
        if (!decoded && rest.startsWith(u"&#")) {
            // The longest reference ("&#x0010FFFF;") is short: the ";" is looked for only that
            // far, so a text full of "&#" stays linear.
            const qsizetype semicolon = rest.left(kMaxReferenciaNumerica).indexOf(u';');
            if (semicolon > 2) {
                if (const auto cp = codePointOf(rest.mid(2, semicolon - 2))) {
                    out += QString::fromUcs4(&*cp, 1);
                    i = amp + semicolon + 1;
                    decoded = true;
                }
            }
        }
        if (!decoded) {
            // An ampersand that starts no known reference is kept, and scanning resumes after it:
            // "a & b" stays "a & b".
            out += u'&';
            i = amp + 1;
        }
    }
    return TrimControle(out);
}

QString CompletarNumeroEndereco(bool corrigir, const QString &nro)
{
    const QString number = nro.trimmed();
    // Only one- and two-digit numbers are padded, so "7" gives "007" and "42" gives "042". Longer
    // or non-numeric values come back trimmed.
    if (corrigir && TextoEhNumerico(number)) {
        if (number.size() == 1)
            return QStringLiteral("00") + number;
        if (number.size() == 2)
            return QStringLiteral("0") + number;
    }
    return number;
}

bool TextoEhNumerico(const QString &texto)
{
    // Empty gives false, and only ASCII digits pass, so "-1" and " 1" are false.
    return !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), isAsciiDigit);
}

bool ConstaNaLista(const QString &texto, const QString &lista)
{
    // Only the pieces that stand between two bars are items; read without splitting the list,
    // since the tag writer asks this for every group it writes.
    qsizetype barra = lista.indexOf(u'|');
    while (barra >= 0) {
        const qsizetype proxima = lista.indexOf(u'|', barra + 1);
        if (proxima < 0)
            break;
        const QStringView item = QStringView(lista).mid(barra + 1, proxima - barra - 1);
        if (!item.isEmpty() && texto.startsWith(item))
            return true;
        barra = proxima;
    }
    return false;
}

int PosAPartirDe(const QString &sub, const QString &texto, int inicio)
{
    // Positions are 1-based and 0 means not found: PosAPartirDe("b", "abcb", 3) searches from the
    // third character and gives 4.
    if (inicio < 1)
        inicio = 1;
    const qsizetype index = texto.indexOf(sub, inicio - 1);
    return index < 0 ? 0 : int(index + 1);
}

} // namespace corvane::nfce
