// The document validator: CNPJ, CPF, GTIN with its GS1 prefix and the state registration (IE) of
// every state, by the check-digit rules each authority publishes.
#include "nfce/model/validation.h"

#include <QHash>

#include <functional>
#include <vector>

namespace corvane::nfce {

namespace {

// The digits of a document number written with the usual punctuation; nullopt-like empty result
// when any other character appears.
QString documentDigits(const QString &text, bool *ok)
{
    // Keeps ASCII digits and skips '.', '-', '/' and blank. Any other character clears *ok, but
    // the scan goes on and the digits found are still returned: "12.345-6" gives "123456" with ok
    // true, while "12a3" gives "123" with ok false.
    QString digits;
    *ok = true;
    for (QChar c : text) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
        else if (c != u'.' && c != u'-' && c != u'/' && c != u' ')
            *ok = false;
    }
    return digits;
}

int digitAt(const QString &digits, int index)
{
    // There is no range check: callers test the length before indexing, and the character must be
    // an ASCII digit for the value to lie in 0..9.
    return digits[index].unicode() - '0';
}

// Weighted sum of digits [0, weights.size()).
int weightedSum(const QString &digits, const std::vector<int> &weights, int offset = 0)
{
    // Reads digits offset to offset+n-1 for n weights, so the text must be at least that long.
    int sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i)
        sum += digitAt(digits, offset + int(i)) * weights[i];
    return sum;
}

// The usual modulo-11 digit: 0 when the remainder is 0 or 1, else 11 - remainder.
int mod11(int sum)
{
    // A sum of 100 leaves 1 and gives 0; a sum of 101 leaves 2 and gives 9.
    const int r = sum % 11;
    return r <= 1 ? 0 : 11 - r;
}

// 11 - remainder, 0 when that is 10 or 11.
int mod11Zero(int sum)
{
    // A sum of 22 gives 11 and then 0; 23 gives 10 and then 0; 24 gives 9.
    const int d = 11 - sum % 11;
    return d >= 10 ? 0 : d;
}

std::vector<int> descending(int from, int to)
{
    std::vector<int> weights;
    // descending(9, 2) is {9, 8, 7, 6, 5, 4, 3, 2}, eight weights. When from is below to, the
    // vector is empty and the weighted sum is 0.
    for (int w = from; w >= to; --w)
        weights.push_back(w);
    return weights;
}

bool allSameDigit(const QString &digits)
{
    // Needs a non-empty text; callers check the length first. A CPF of eleven 1s passes both
    // modulo-11 checks, so this test is what rejects it.
    return digits.count(digits[0]) == digits.size();
}

} // namespace

bool ValidarCNPJ(const QString &cnpj)
{
    bool ok = false;
    const QString d = documentDigits(cnpj, &ok);
    // Separators may sit anywhere, so the number is judged only by its 14 digits.
    if (!ok || d.size() != 14 || allSameDigit(d))
        return false;
    const std::vector<int> w1 = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const std::vector<int> w2 = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // The first check digit comes from the 12 base digits; the second from those 12 plus the first
    // check digit.
    return mod11(weightedSum(d, w1)) == digitAt(d, 12) && mod11(weightedSum(d, w2)) == digitAt(d, 13);
}

bool ValidarCPF(const QString &cpf)
{
    bool ok = false;
    const QString d = documentDigits(cpf, &ok);
    if (!ok || d.size() != 11 || allSameDigit(d))
        return false;
    // Weights 10..2 over nine digits give the tenth digit; weights 11..2 over ten digits give the
    // eleventh.
    return mod11(weightedSum(d, descending(10, 2))) == digitAt(d, 9)
           && mod11(weightedSum(d, descending(11, 2))) == digitAt(d, 10);
}

bool ValidarCNPJouCPF(const QString &documento)
{
    // More than 11 characters after SoDigitos goes to the CNPJ test. Otherwise the CPF test runs,
    // and it fails on any length other than 11.
    if (SoDigitos(documento).size() > 11)
        return ValidarCNPJ(documento);
    return ValidarCPF(documento);
}

bool ValidarGTIN(const QString &gtin)
{
    const QString d = gtin.trimmed();
    // After trimming, the text must be 8, 12, 13 or 14 characters, all numeric; shorter codes are
    // not zero-padded.
    if (!(d.size() == 8 || d.size() == 12 || d.size() == 13 || d.size() == 14) || !TextoEhNumerico(d))
        return false;
    // GS1: weights 3 and 1 alternating from the digit next to the check digit.
    int sum = 0;
    // k counts from the digit next to the check digit, so that digit always weighs 3 whatever the
    // length. For "96385074": 7*3+0+5*3+8+3*3+6+9*3 = 86, and (10-6)%10 = 4, which matches the
    // last digit.
    for (int i = int(d.size()) - 2, k = 0; i >= 0; --i, ++k)
        sum += digitAt(d, i) * (k % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10 == digitAt(d, int(d.size()) - 1);
}

bool ValidarPrefixoGTIN(const QString &gtin)
{
    const QString d = gtin.trimmed();
    if (!TextoEhNumerico(d))
        return false;
    // Every length is brought to 13 digits so that the first three are the prefix. A 12-digit code
    // gets a leading 0, a 14-digit code loses its first digit, and an 8-digit code gets five
    // trailing zeros.
    QString thirteen;
    switch (d.size()) {
    case 8:
        // GTIN-8 starting with 0 or 2 is a restricted-circulation number.
        if (d[0] == u'0' || d[0] == u'2')
            return false;
        thirteen = d + QStringLiteral("00000");
        break;
    case 12:
        thirteen = u'0' + d;
        break;
    case 13:
        thirteen = d;
        break;
    case 14:
        thirteen = d.mid(1);
        break;
    default:
        return false;
    }
    // "789…" gives 789, which falls in the range {789, 790}.
    const int prefix = thirteen.left(3).toInt();
    // GS1 prefixes assigned to member organisations and to GS1 itself for trade items.
    struct Range { int from; int to; };
    static const Range assigned[] = {
        {0, 19}, {30, 39}, {60, 139}, {300, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 390},
        {400, 440}, {450, 471}, {474, 489}, {490, 509}, {520, 521}, {528, 531}, {535, 535},
        {539, 549}, {560, 560}, {569, 579}, {590, 590}, {594, 594}, {599, 601}, {603, 609},
        {611, 611}, {613, 613}, {615, 631}, {640, 649}, {680, 681}, {690, 709}, {729, 746},
        {750, 750}, {754, 755}, {759, 771}, {773, 773}, {775, 775}, {777, 780}, {784, 784},
        {786, 786}, {789, 790}, {800, 850}, {858, 860}, {865, 865}, {867, 869}, {870, 881},
        {883, 885}, {888, 888}, {890, 890}, {893, 894}, {896, 896}, {899, 919}, {930, 951},
        {955, 955}, {958, 958}, {960, 969}, {977, 979}};
    // Both ends of each range are inclusive; a prefix outside every range returns false.
    for (const Range &r : assigned)
        if (prefix >= r.from && prefix <= r.to)
            return true;
    return false;
}

namespace {

using IeRule = std::function<bool(const QString &)>;

bool ieLength(const QString &d, int n)
{
    return d.size() == n;
}

bool ieSimple9(const QString &d, int (*digit)(int))
{
    // Nine digits. Weights 9..2 cover the first eight, and the given function turns the sum into
    // the ninth digit.
    return ieLength(d, 9) && digit(weightedSum(d, descending(9, 2))) == digitAt(d, 8);
}

bool ieAcreOrDf(const QString &d, const char *prefix)
{
    // Thirteen digits with the given two-digit start. The first check digit is computed over 11
    // digits; the second over 12, which include the first.
    if (!ieLength(d, 13) || !d.startsWith(QLatin1String(prefix)))
        return false;
    const std::vector<int> w1 = {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const std::vector<int> w2 = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return mod11Zero(weightedSum(d, w1)) == digitAt(d, 11) && mod11Zero(weightedSum(d, w2)) == digitAt(d, 12);
}

bool ieAmapa(const QString &d)
{
    if (!ieLength(d, 9) || !d.startsWith(QLatin1String("03")))
        return false;
    // The first eight digits as a number select p, which is added to the sum, and dd, which is
    // used when the result is 11. Outside both ranges, p and dd stay 0.
    const int base = d.left(8).toInt();
    int p = 0;
    int dd = 0;
    if (base >= 3000001 && base <= 3017000) {
        p = 5;
        dd = 0;
    } else if (base >= 3017001 && base <= 3019022) {
        p = 9;
        dd = 1;
    }
    // With p 5 and a weighted sum of 45: 11 - 50%11 = 11 - 6 = 5. A result of 10 becomes 0 and 11
    // becomes dd.
    int digit = 11 - (p + weightedSum(d, descending(9, 2))) % 11;
    if (digit == 10)
        digit = 0;
    else if (digit == 11)
        digit = dd;
    return digit == digitAt(d, 8);
}

bool ieAmazonas(const QString &d)
{
    if (!ieLength(d, 9))
        return false;
    const int sum = weightedSum(d, descending(9, 2));
    // A sum below 11 is subtracted from 11 directly (a sum of 7 gives 4); larger sums go through
    // mod11.
    const int digit = sum < 11 ? 11 - sum : mod11(sum);
    return digit == digitAt(d, 8);
}

bool ieBahia(const QString &d)
{
    if (d.size() != 8 && d.size() != 9)
        return false;
    const int n = int(d.size());
    // The selector is the first digit of an 8-digit number or the second of a 9-digit one. It
    // picks modulo 10 for 0, 1, 2, 3, 4, 5 and 8, and modulo 11 otherwise.
    const QChar selector = n == 8 ? d[0] : d[1];
    const bool modulo10 = QStringLiteral("0123458").contains(selector);
    auto check = [modulo10](int sum) {
        if (modulo10) {
            const int r = sum % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return mod11(sum);
    };
    // The second check digit (last) is computed first, over the base digits; the first check
    // digit then over the base digits followed by the second.
    const int baseLength = n - 2;
    // Weights baseLength+1..2 cover exactly the base digits: for 8 digits, descending(7, 2) gives
    // six weights over the six base digits.
    const int second = check(weightedSum(d, descending(baseLength + 1, 2)));
    if (second != digitAt(d, n - 1))
        return false;
    // The base digits followed by the last digit are one digit longer, so weights baseLength+2..2
    // cover all of them.
    QString withSecond = d.left(baseLength) + d[n - 1];
    const int first = check(weightedSum(withSecond, descending(baseLength + 2, 2)));
    return first == digitAt(d, n - 2);
}

bool ieGoias(const QString &d)
{
    if (!ieLength(d, 9))
        return false;
    const QString head = d.left(2);
    // Only the heads 10, 11, 15 and 20 to 29 are allowed. Comparing two-digit strings follows
    // numeric order, so the range test works.
    if (!(head == u"10" || head == u"11" || head == u"15" || (head >= u"20" && head <= u"29")))
        return false;
    // This base accepts check digit 0 or 1 without any computation.
    if (d.left(8) == u"11094402")
        return d[8] == u'0' || d[8] == u'1';
    const int r = weightedSum(d, descending(9, 2)) % 11;
    const int base = d.left(8).toInt();
    int digit = 0;
    // Remainder 0 gives 0. Remainder 1 gives 1 only for bases 10103105 to 10119997, and 0
    // otherwise.
    if (r == 0)
        digit = 0;
    else if (r == 1)
        digit = (base >= 10103105 && base <= 10119997) ? 1 : 0;
    else
        digit = 11 - r;
    return digit == digitAt(d, 8);
}

bool ieMinas(const QString &d)
{
    if (!ieLength(d, 13))
        return false;
    // First digit: a 0 inserted after the city code, weights 1 and 2 alternating, the digits of
    // the products added; the digit completes the sum to the next multiple of ten.
    const QString expanded = d.left(3) + u'0' + d.mid(3, 8);
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const int product = digitAt(expanded, i) * (i % 2 == 0 ? 1 : 2);
        sum += product / 10 + product % 10;
    }
    const int first = (10 - sum % 10) % 10;
    if (first != digitAt(d, 11))
        return false;
    // The second digit is computed over the twelve digits as written, including the first check
    // digit, with weights 3, 2 and then 11 down to 2.
    const std::vector<int> w2 = {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return mod11(weightedSum(d, w2)) == digitAt(d, 12);
}

bool iePernambuco(const QString &d)
{
    // Nine digits carry two modulo-11 check digits: weights 8..2 over seven digits, then 9..2 over
    // eight.
    if (d.size() == 9) {
        return mod11(weightedSum(d, descending(8, 2))) == digitAt(d, 7)
               && mod11(weightedSum(d, descending(9, 2))) == digitAt(d, 8);
    }
    if (d.size() == 14) {
        const std::vector<int> w = {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2};
        // Fourteen digits carry one check digit over thirteen; results 10 and 11 become 0 and 1.
        int digit = 11 - weightedSum(d, w) % 11;
        if (digit > 9)
            digit -= 10;
        return digit == digitAt(d, 13);
    }
    return false;
}

bool ieParana(const QString &d)
{
    if (!ieLength(d, 10))
        return false;
    // Ten digits with two modulo-11 check digits at the ninth and tenth places; the weights cycle
    // from 7 down to 2.
    const std::vector<int> w1 = {3, 2, 7, 6, 5, 4, 3, 2};
    const std::vector<int> w2 = {4, 3, 2, 7, 6, 5, 4, 3, 2};
    return mod11(weightedSum(d, w1)) == digitAt(d, 8) && mod11(weightedSum(d, w2)) == digitAt(d, 9);
}

bool ieRioGrandeDoNorte(const QString &d)
{
    if ((d.size() != 9 && d.size() != 10) || !d.startsWith(QLatin1String("20")))
        return false;
    const int n = int(d.size());
    // The sum times 10, modulo 11, with 10 becoming 0. Nine digits use weights 9..2 and ten use
    // 10..2. A sum of 100 gives 1000%11 = 10, so the digit is 0.
    int digit = (weightedSum(d, descending(n, 2)) * 10) % 11;
    if (digit == 10)
        digit = 0;
    return digit == digitAt(d, n - 1);
}

bool ieRondonia(const QString &d)
{
    // Fourteen digits turn 10 and 11 into 0 and 1. For nine digits the weights start at offset 3,
    // so the first three digits take no part in the sum.
    if (d.size() == 14) {
        const std::vector<int> w = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        int digit = 11 - weightedSum(d, w) % 11;
        if (digit >= 10)
            digit -= 10;
        return digit == digitAt(d, 13);
    }
    if (d.size() == 9) {
        const std::vector<int> w = {6, 5, 4, 3, 2};
        int digit = 11 - weightedSum(d, w, 3) % 11;
        if (digit >= 10)
            digit -= 10;
        return digit == digitAt(d, 8);
    }
    return false;
}

bool ieRoraima(const QString &d)
{
    if (!ieLength(d, 9) || !d.startsWith(QLatin1String("24")))
        return false;
    const std::vector<int> w = {1, 2, 3, 4, 5, 6, 7, 8};
    // Modulo 9 yields 0 to 8, so a last digit of 9 never validates.
    return weightedSum(d, w) % 9 == digitAt(d, 8);
}

bool ieSaoPaulo(const QString &raw)
{
    // After the P, 12 digits are required. Only the first eight are weighted, against the ninth;
    // the last three take part in no check.
    if (raw.startsWith(u'P')) {
        // Rural producer: P, eight digits, a check digit, three digits.
        const QString d = raw.mid(1);
        if (!ieLength(d, 12) || !TextoEhNumerico(d))
            return false;
        const std::vector<int> w = {1, 3, 4, 5, 6, 7, 8, 10};
        // Modulo 11 and then modulo 10, so a remainder of 10 gives 0 and a remainder of 7 gives 7.
        return (weightedSum(d, w) % 11) % 10 == digitAt(d, 8);
    }
    const QString &d = raw;
    if (!ieLength(d, 12) || !TextoEhNumerico(d))
        return false;
    const std::vector<int> w1 = {1, 3, 4, 5, 6, 7, 8, 10};
    const std::vector<int> w2 = {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // The first check digit is the ninth character; the second is the twelfth, computed over the
    // first eleven.
    return (weightedSum(d, w1) % 11) % 10 == digitAt(d, 8)
           && (weightedSum(d, w2) % 11) % 10 == digitAt(d, 11);
}

bool ieTocantins(const QString &d)
{
    QString base = d;
    // An 11-digit number must hold 01, 02, 03 or 99 in its third and fourth places. Those two are
    // dropped, and the remaining nine digits are checked with weights 9..2.
    if (d.size() == 11) {
        const QString kind = d.mid(2, 2);
        if (kind != u"01" && kind != u"02" && kind != u"03" && kind != u"99")
            return false;
        base = d.left(2) + d.mid(4);
    }
    if (!ieLength(base, 9))
        return false;
    return mod11(weightedSum(base, descending(9, 2))) == digitAt(base, 8);
}

const QHash<QString, IeRule> &ieRules()
{
    // Built once on first use. Keys are upper-case abbreviations, so "sp" finds no rule. Each rule
    // receives the text without separators.
    static const QHash<QString, IeRule> rules = {
        {QStringLiteral("AC"), [](const QString &d) { return ieAcreOrDf(d, "01"); }},
        {QStringLiteral("AL"), [](const QString &d) {
             // The same arithmetic as the nine-digit Rio Grande do Norte rule, but with the prefix
             // 24.
             if (!ieLength(d, 9) || !d.startsWith(QLatin1String("24")))
                 return false;
             int digit = (weightedSum(d, descending(9, 2)) * 10) % 11;
             if (digit == 10)
                 digit = 0;
             return digit == digitAt(d, 8);
         }},
        {QStringLiteral("AP"), ieAmapa},
        {QStringLiteral("AM"), ieAmazonas},
        {QStringLiteral("BA"), ieBahia},
        {QStringLiteral("CE"), [](const QString &d) { return ieSimple9(d, mod11Zero); }},
        {QStringLiteral("DF"), [](const QString &d) { return ieAcreOrDf(d, "07"); }},
        {QStringLiteral("ES"), [](const QString &d) { return ieSimple9(d, mod11); }},
        {QStringLiteral("GO"), ieGoias},
        {QStringLiteral("MA"), [](const QString &d) {
             return d.startsWith(QLatin1String("12")) && ieSimple9(d, mod11);
         }},
        {QStringLiteral("MT"), [](const QString &d) {
             // Shorter numbers are left-padded with zeros to eleven digits. Ten weights cover the
             // first ten digits, and the eleventh is the check digit.
             if (d.size() > 11)
                 return false;
             const QString padded = QString(11 - d.size(), u'0') + d;
             const std::vector<int> w = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
             return mod11(weightedSum(padded, w)) == digitAt(padded, 10);
         }},
        {QStringLiteral("MS"), [](const QString &d) {
             // Nine digits starting with 28 or 50.
             return (d.startsWith(QLatin1String("28")) || d.startsWith(QLatin1String("50")))
                    && ieSimple9(d, mod11Zero);
         }},
        {QStringLiteral("MG"), ieMinas},
        {QStringLiteral("PA"), [](const QString &d) {
             return d.startsWith(QLatin1String("15")) && ieSimple9(d, mod11);
         }},
        {QStringLiteral("PB"), [](const QString &d) { return ieSimple9(d, mod11Zero); }},
        {QStringLiteral("PR"), ieParana},
        {QStringLiteral("PE"), iePernambuco},
        {QStringLiteral("PI"), [](const QString &d) { return ieSimple9(d, mod11Zero); }},
        {QStringLiteral("RJ"), [](const QString &d) {
             // Eight digits; the eighth is the check digit.
             const std::vector<int> w = {2, 7, 6, 5, 4, 3, 2};
             return ieLength(d, 8) && mod11(weightedSum(d, w)) == digitAt(d, 7);
         }},
        {QStringLiteral("RN"), ieRioGrandeDoNorte},
        {QStringLiteral("RS"), [](const QString &d) {
             // Ten digits; the tenth is the check digit.
             const std::vector<int> w = {2, 9, 8, 7, 6, 5, 4, 3, 2};
             return ieLength(d, 10) && mod11Zero(weightedSum(d, w)) == digitAt(d, 9);
         }},
        {QStringLiteral("RO"), ieRondonia},
        {QStringLiteral("RR"), ieRoraima},
        {QStringLiteral("SC"), [](const QString &d) { return ieSimple9(d, mod11); }},
        {QStringLiteral("SP"), ieSaoPaulo},
        {QStringLiteral("SE"), [](const QString &d) { return ieSimple9(d, mod11Zero); }},
        {QStringLiteral("TO"), ieTocantins},
    };
    return rules;
}

} // namespace

bool ValidarIE(const QString &ie, const QString &uf)
{
    const QString trimmed = ie.trimmed();
    // "ISENTO" is matched exactly after trimming, and the text is accepted for any state that
    // ValidarUF accepts, without consulting the rule table.
    if (trimmed == u"ISENTO")
        return ValidarUF(uf);
    // An unknown state fails before the text is examined.
    const auto rule = ieRules().constFind(uf);
    if (rule == ieRules().constEnd())
        return false;
    // Punctuation is ignored; São Paulo's rural producers keep their leading "P".
    QString text;
    // Only the four separators known to documentDigits are removed. Letters stay and then fail the
    // numeric test below.
    for (QChar c : trimmed) {
        if (c == u'.' || c == u'-' || c == u'/' || c == u' ')
            continue;
        text += c;
    }
    const bool rural = uf == u"SP" && text.startsWith(u'P');
    // For SP a leading P is kept for ieSaoPaulo but left out of the numeric test. In any other
    // state a P fails here.
    if (text.isEmpty() || !TextoEhNumerico(rural ? text.mid(1) : text))
        return false;
    return (*rule)(text);
}

} // namespace corvane::nfce
