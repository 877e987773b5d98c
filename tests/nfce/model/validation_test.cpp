/*
 * Exercises the fiscal validation helpers through their public functions: state codes, the
 * 44-digit access key and its fields, the tables of months, cities, countries and services,
 * document numbers, GTINs, state registrations, XML text filtering and restoring, UTF-8 checks and
 * small text helpers. Each test feeds known good and bad inputs and checks the result, so a
 * failing expectation points at one rule. The two key constants are fixtures for the access-key
 * test. No state is shared between tests.
 */
#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace corvane::nfce;

namespace {

// Keys whose check digits were computed apart from this code (a short script over the 43-digit
// bases: weights 2..9 from the right, 11 - r, 0 for r < 2).
const char *const kKeySP = "35240111222333000181650010000001231123456783";  // CNPJ 11.222.333/0001-81
// Accepted by the access-key test, so the key check must also pass a key whose document field
// holds a CPF rather than a CNPJ.
const char *const kKeyCPF = "43250600011144477735659200000045671246813573"; // series 920, CPF 111.444.777-35

// Codes 90 and 91 both give DF. Lookups by name are case-sensitive: "EX" passes ValidarUF yet has
// no code, while "sp" and "ex" are refused.
TEST(Validation, StateCodes)
{
    EXPECT_EQ(CodigoParaUF(35), QStringLiteral("SP"));
    EXPECT_EQ(CodigoParaUF(90), QStringLiteral("DF"));
    EXPECT_EQ(CodigoParaUF(91), QStringLiteral("DF"));
    EXPECT_EQ(CodigoParaUF(99), QString());
    EXPECT_EQ(CodigoParaUF(-1), QString());
    EXPECT_TRUE(ValidarCodigoUF(91));
    EXPECT_FALSE(ValidarCodigoUF(-1));
    EXPECT_EQ(UFparaCodigo(QStringLiteral("SP")), 35);
    EXPECT_EQ(UFparaCodigo(QStringLiteral("EX")), 0);
    EXPECT_EQ(UFparaCodigo(QStringLiteral("sp")), 0);
    EXPECT_EQ(UFparaCodigo(QString()), 0);
    EXPECT_TRUE(ValidarUF(QStringLiteral("EX")));
    EXPECT_FALSE(ValidarUF(QStringLiteral("ex")));
    int count = 0;
    // The round trip is limited to codes below 90, so the repeated DF codes 90 and 91 cannot break
    // the one-to-one check, and exactly 27 codes must come back unchanged.
    for (int code = 0; code < 100; ++code) {
        const QString uf = CodigoParaUF(code);
        if (!uf.isEmpty() && code < 90) {
            ++count;
            EXPECT_EQ(UFparaCodigo(uf), code) << code;
        }
    }
    EXPECT_EQ(count, 27);
}

TEST(Validation, AccessKeyChecksAndFields)
{
    const QString key = QString::fromLatin1(kKeySP);
    // The "NFe" prefix and spaces between digit groups are ignored, so all three forms pass.
    EXPECT_TRUE(ValidarChaveAcesso(key));
    EXPECT_TRUE(ValidarChaveAcesso(QStringLiteral("NFe") + key));
    EXPECT_TRUE(ValidarChaveAcesso(QStringLiteral("NFe 3524 0111 2223 3300 0181 6500 1000 0001 2311 2345 6783")));
    EXPECT_FALSE(ValidarChaveAcesso(key.left(43) + u'4'));               // check digit off by one
    EXPECT_FALSE(ValidarChaveAcesso(key.left(43)));                      // too short
    // Appending 0 could fail on the check digit alone, so the following calls compute the right
    // digit for this base and show that month 13 still makes it fail.
    EXPECT_FALSE(ValidarChaveAcesso(QStringLiteral("3524131122233300018165001000000123112345678")
                                    + QString::number(0)));             // month 13 (digit aside)
    int digit = -1;
    // CalcularDigitoChaveAcesso does not look at the date, so it succeeds here even with month 13.
    ASSERT_TRUE(CalcularDigitoChaveAcesso(digit, QStringLiteral("3524131122233300018165001000000123112345678")));
    EXPECT_FALSE(ValidarChaveAcesso(QStringLiteral("3524131122233300018165001000000123112345678") + QString::number(digit)));
    // This is the same key with the CNPJ's last digit changed from 1 to 2. With a correct key
    // digit, the failure can only come from the CNPJ check inside the key.
    ASSERT_TRUE(CalcularDigitoChaveAcesso(digit, QStringLiteral("3524011122233300018265001000000123112345678")));
    EXPECT_FALSE(ValidarChaveAcesso(QStringLiteral("3524011122233300018265001000000123112345678") + QString::number(digit)))
        << "CNPJ part fails";
    EXPECT_TRUE(ValidarChaveAcesso(QString::fromLatin1(kKeyCPF)));

    // The remainder cases follow 11 - r, where r is the weighted sum mod 11: r = 2 gives 9, r = 10
    // gives 1, and r of 0 or 1 gives 0 instead of 11 or 10.
    struct DigitCase { const char *base; int digit; };
    const DigitCase digits[] = {
        {"3524011122233300018165001000000123112345678", 3},
        {"3526123300016700010165999999999999987654321", 9},
        {"5319011122233300018155000000000001100000000", 2},
        {"1322033300016700010165002000010000913579246", 7},
        {"3524011122233300018165001000000001112345678", 0}, // remainder 0
        {"3524011122233300018165001000000005112345678", 0}, // remainder 1
        {"3524011122233300018165001000000009112345678", 9}, // remainder 2
        {"3524011122233300018165001000000008112345678", 1}, // remainder 10
    };
    for (const DigitCase &c : digits) {
        int d = -1;
        EXPECT_TRUE(CalcularDigitoChaveAcesso(d, QString::fromLatin1(c.base))) << c.base;
        EXPECT_EQ(d, c.digit) << c.base;
    }
    EXPECT_FALSE(CalcularDigitoChaveAcesso(digit, QStringLiteral("123")));
    // The base must be exactly 43 digits; a whole 44-digit key is refused.
    EXPECT_FALSE(CalcularDigitoChaveAcesso(digit, key)); // 44 digits

    // Splitting the key as 35, 2401, 11222333000181, 65, 001, 000000123, 1, 12345678, 3 gives each
    // expected field: UF, year-month, CNPJ, model, series, number, emission type, numeric code and
    // check digit.
    EXPECT_EQ(ExtrairModeloChaveAcesso(key), QStringLiteral("65"));
    EXPECT_EQ(ExtrairUFChaveAcesso(key), 35);
    EXPECT_EQ(ExtrairCNPJChaveAcesso(key), QStringLiteral("11222333000181"));
    EXPECT_EQ(ExtrairSerieChaveAcesso(key), 1);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(key), 12345678);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(key), 1);
    EXPECT_EQ(ExtrairDigitoChaveAcesso(key), 3);
    // The extractors treat a bad key differently: the model comes back empty when the check digit
    // fails, while the series is still read from its position.
    const QString invalid = key.left(43) + u'4';
    EXPECT_EQ(ExtrairModeloChaveAcesso(invalid), QString());
    EXPECT_EQ(ExtrairSerieChaveAcesso(invalid), 1);
    // Unlike the other extractors shown, the digit extractor throws on a text that cannot be a
    // key.
    EXPECT_THROW(ExtrairDigitoChaveAcesso(QStringLiteral("NFe")), EFiscalDFeException);
}

TEST(Validation, CodesOfMonthsCitiesCountriesServicesAndSuframa)
{
    // The four digits are read as year then month: 2012 is month 12, 2013 and 2000 fail on months
    // 13 and 00, 20a1 fails on a letter and 201 on length.
    EXPECT_TRUE(ValidarAAMM(QStringLiteral("2012")));
    for (const char *bad : {"2013", "2000", "20a1", "201"})
        EXPECT_FALSE(ValidarAAMM(QString::fromLatin1(bad))) << bad;

    // 9999999 is accepted on its own. Pairs of codes that differ only in the last digit split into
    // one valid and one invalid, and six digits are refused.
    EXPECT_TRUE(ValidarCodigoMunicipio(9999999));
    EXPECT_TRUE(ValidarCodigoMunicipio(2201919));
    EXPECT_FALSE(ValidarCodigoMunicipio(2201918));
    EXPECT_FALSE(ValidarCodigoMunicipio(1200000));
    EXPECT_FALSE(ValidarCodigoMunicipio(123456));
    EXPECT_TRUE(ValidarCodigoMunicipio(3550308)); // São Paulo
    EXPECT_TRUE(ValidarCodigoMunicipio(3304557)); // Rio de Janeiro
    EXPECT_FALSE(ValidarCodigoMunicipio(3550309));

    // The result has three values: 1 for an accepted code, and the distinct values 0 and -1 for
    // the refused 19 and 1. Membership in the list wins over the check digit, and only the last
    // four digits of a longer code count.
    EXPECT_EQ(ValidarCodigoPais(1058), 1);
    EXPECT_EQ(ValidarCodigoPais(19), 0);
    EXPECT_EQ(ValidarCodigoPais(1), -1);
    EXPECT_EQ(ValidarCodigoPais(1504), 1); // listed although its digit fails the rule
    EXPECT_EQ(ValidarCodigoPais(11058), 1); // longer codes keep their last four digits

    // Both ends, 101 and 4001, are accepted, while 1707 and 4002 are not. The scan over 0..4999
    // pins the table at 193 entries, so adding or removing one breaks the test.
    EXPECT_FALSE(ValidarItemListaServico(1707));
    EXPECT_TRUE(ValidarItemListaServico(1708));
    EXPECT_TRUE(ValidarItemListaServico(101));
    EXPECT_TRUE(ValidarItemListaServico(4001));
    EXPECT_FALSE(ValidarItemListaServico(4002));
    int listed = 0;
    for (int code = 0; code < 5000; ++code)
        listed += ValidarItemListaServico(code) ? 1 : 0;
    EXPECT_EQ(listed, 193);

    // 12345678: sum 9+16+21+24+25+24+21+16 = 156, 156 mod 11 = 2, digit 9.
    EXPECT_TRUE(ValidarISUF(QStringLiteral("12345678-9")));
    // Dots and dashes are ignored, and nine digits are needed: eight digits without the check
    // digit fail.
    EXPECT_TRUE(ValidarISUF(QStringLiteral("12.3456.789")));
    EXPECT_FALSE(ValidarISUF(QStringLiteral("123456788")));
    EXPECT_FALSE(ValidarISUF(QStringLiteral("12345678")));

    // The second argument gates model 2, which is refused at 3.10 and accepted at 4.00, while
    // model 1 passes at 3.10.
    EXPECT_FALSE(ValidarModeloRefNF(2, 3.10));
    EXPECT_TRUE(ValidarModeloRefNF(2, 4.00));
    EXPECT_TRUE(ValidarModeloRefNF(1, 3.10));
}

TEST(Validation, ForbiddenNumericCodes)
{
    // These are refused whatever the second argument: zero, every eight-digit repeated digit, each
    // ascending eight-digit run wrapping after 9, and 1234567.
    const int forbidden[] = {0, 11111111, 22222222, 33333333, 44444444, 55555555, 66666666, 77777777, 88888888,
                             99999999, 12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234,
                             89012345, 90123456, 1234567};
    for (int code : forbidden)
        EXPECT_FALSE(ValidarCodigoNumerico(code, 1)) << code;
    // A code equal to the second argument is also refused; with 4322 as the second argument, 4321
    // passes. 12345679, one step off a run, passes too.
    EXPECT_FALSE(ValidarCodigoNumerico(4321, 4321));
    EXPECT_TRUE(ValidarCodigoNumerico(4321, 4322));
    EXPECT_TRUE(ValidarCodigoNumerico(12345679, 1));
}

TEST(Validation, DocumentNumbers)
{
    // Punctuation is ignored, but a trailing letter, the wrong length, all zeros and an empty text
    // fail.
    for (const char *good : {"11222333000181", "11.222.333/0001-81", "33000167000101"})
        EXPECT_TRUE(ValidarCNPJ(QString::fromLatin1(good))) << good;
    for (const char *bad : {"11222333000182", "00000000000000", "1122233300018", "11222333000181X", ""})
        EXPECT_FALSE(ValidarCNPJ(QString::fromLatin1(bad))) << bad;
    for (const char *good : {"11144477735", "111.444.777-35", "52998224725"})
        EXPECT_TRUE(ValidarCPF(QString::fromLatin1(good))) << good;
    for (const char *bad : {"11144477736", "11111111111", "1114447773", ""})
        EXPECT_FALSE(ValidarCPF(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(ValidarCNPJouCPF(QStringLiteral("111.444.777-35")));
    EXPECT_TRUE(ValidarCNPJouCPF(QStringLiteral("11.222.333/0001-81")));

    // Lengths 8, 12, 13 and 14 are accepted. A changed check digit, the wrong length, letters and
    // the "SEM GTIN" text fail.
    for (const char *good : {"7891000315507", "78935761", "036000291452", "17891000315504"})
        EXPECT_TRUE(ValidarGTIN(QString::fromLatin1(good))) << good;
    for (const char *bad : {"7891000315508", "789100031550", "SEM GTIN", "", "789100031550A"})
        EXPECT_FALSE(ValidarGTIN(QString::fromLatin1(bad))) << bad;
    struct Prefix { const char *gtin; bool ok; };
    // Leading zeros do not change the prefix verdict: a 12-digit code and its 13-digit form with
    // one added zero agree.
    const Prefix prefixes[] = {
        {"7891000315507", true},  {"0036000291452", true},  {"036000291452", true},
        {"17891000315504", true}, {"78935761", true},       {"2001234567893", false}, // restricted
        {"0201234567896", false}, {"9801234567891", false}, // refund receipts
        {"9901234567899", false}, {"1401234567891", false}, // unassigned
        {"9781234567897", true},  {"20123457", false},
    };
    for (const Prefix &p : prefixes)
        EXPECT_EQ(ValidarPrefixoGTIN(QString::fromLatin1(p.gtin)), p.ok) << p.gtin;
}

// Examples published by the state tax authorities for their registration formats.
TEST(Validation, StateRegistrationOfEveryState)
{
    // Every state appears at least once, and some states have several formats.
    struct Case { const char *uf; const char *ie; };
    const Case valid[] = {
        {"AC", "01.004.823/001-12"}, {"AL", "240000048"},        {"AP", "030123459"},
        {"AM", "999999990"},         {"BA", "123456-63"},        {"BA", "0612345-57"},
        {"BA", "1000003-06"},        {"CE", "06000001-5"},       {"DF", "07300001001-09"},
        {"ES", "999999990"},         {"GO", "10.987.654-7"},     {"MA", "120000385"},
        {"MT", "0013000001-9"},      {"MS", "280000006"},        {"MG", "062.307.904/0081"},
        {"PA", "15-999999-5"},       {"PB", "06000001-5"},       {"PR", "123.45678-50"},
        {"PE", "0321418-40"},        {"PE", "18.1.001.0000004-9"}, {"PI", "01234567-9"},
        {"RJ", "99.999.99-3"},       {"RN", "20.040.040-1"},     {"RN", "20.0.040.040-0"},
        {"RS", "224/3658792"},       {"RO", "0000000062521-3"},  {"RO", "101.62521-3"},
        {"RR", "24006628-1"},        {"SC", "251.040.852"},      {"SP", "110.042.490.114"},
        {"SP", "P-01100424.3/002"},  {"SE", "27123456-3"},       {"TO", "29.01.022783-6"},
    };
    QStringList covered;
    for (const Case &c : valid) {
        const QString uf = QString::fromLatin1(c.uf);
        const QString ie = QString::fromLatin1(c.ie);
        EXPECT_TRUE(ValidarIE(ie, uf)) << c.uf << " " << c.ie;
        if (ie.startsWith(u'P')) // the rural producer's last digits are a sequence, not a check digit
            continue;
        // Changing the last digit must break it.
        QString broken = ie;
        // Bumping the last character by one, with 9 wrapping to 0, changes the check digit, so
        // each valid example must turn invalid.
        const QChar last = broken.back();
        broken.back() = last == u'9' ? u'0' : QChar(last.unicode() + 1);
        EXPECT_FALSE(ValidarIE(broken, uf)) << c.uf << " " << broken.toStdString();
        // Only non-rural entries are counted; SP still counts through its other example.
        if (!covered.contains(uf))
            covered << uf;
    }
    // There must be 27 distinct UFs, so each state's rule is tried with a broken digit.
    EXPECT_EQ(covered.size(), 27);
    // Changing the digit before the slash fails, so the rural form is still checked apart from its
    // trailing sequence.
    EXPECT_FALSE(ValidarIE(QStringLiteral("P-01100424.4/002"), QStringLiteral("SP")));
    EXPECT_TRUE(ValidarIE(QStringLiteral("ISENTO"), QStringLiteral("SP")));
    // The UF must be uppercase and match the number's state. A letter in the number or an empty
    // text fails.
    EXPECT_FALSE(ValidarIE(QStringLiteral("110042490114"), QStringLiteral("sp")));
    EXPECT_FALSE(ValidarIE(QStringLiteral("110042490114"), QStringLiteral("RJ")));
    EXPECT_FALSE(ValidarIE(QStringLiteral("11004249011A"), QStringLiteral("SP")));
    EXPECT_FALSE(ValidarIE(QString(), QStringLiteral("SP")));
}

TEST(Validation, XmlTextFilterEscapesAndTidies)
{
    // The third argument removes accents and the first collapses and trims blanks. A fourth
    // argument, which acts as true when left out, turns line breaks into semicolons. Here the five
    // markup characters are escaped while accents are kept.
    EXPECT_EQ(FiltrarTextoXML(true, QStringLiteral("Pão & 'leite' <b>\"x\""), false),
              QStringLiteral("Pão &amp; &#39;leite&#39; &lt;b&gt;&quot;x&quot;"));
    EXPECT_EQ(FiltrarTextoXML(true, QStringLiteral("Ação Çedilha ñ ü ª"), true), QStringLiteral("Acao Cedilha n u a"));
    // Each break gives its own semicolon with no merging. CR LF counts as one break, and a lone CR
    // counts as one too.
    EXPECT_EQ(FiltrarTextoXML(false, QStringLiteral("a\n\nb"), true), QStringLiteral("a;;b"));
    EXPECT_EQ(FiltrarTextoXML(false, QStringLiteral("a\r\nb\rc"), true), QStringLiteral("a;b;c"));
    EXPECT_EQ(FiltrarTextoXML(true, QStringLiteral("a  b   c"), true), QStringLiteral("a b c"));
    EXPECT_EQ(FiltrarTextoXML(false, QStringLiteral("a  b"), true), QStringLiteral("a  b"));
    EXPECT_EQ(FiltrarTextoXML(true, QStringLiteral("  \t x \t "), true), QStringLiteral("x"));
    EXPECT_EQ(FiltrarTextoXML(true, QStringLiteral("a\nb"), true, false), QStringLiteral("a\nb"));
}

// A text of Latin-1 characters loses its accents one character at a time: the same text as the
// whole text's decomposition gives, for every character below U+0100 next to letters, marks,
// blanks and line breaks, and for a text with a character above U+00FF (taken whole).
TEST(Validation, AccentsRemovedByCharacterAsByTheWholeText)
{
    // Every character from U+0001 to U+00FF is included, so each Latin-1 character is compared.
    QString todos;
    for (int c = 1; c < 256; ++c)
        todos += QChar(char16_t(c));
    const QString textos[] = {
        todos,
        QStringLiteral("Pão de Açúcar ½ kg ¼ ² ª º µ ¨ ´ ¸ ÿ"),
        QStringLiteral("a\u0301e\u0303 \u00e7a\u0327"), // already decomposed marks after letters
        QStringLiteral("Ação € — “aspas”"),
        QString(todos).replace(u'\n', u' ') + QStringLiteral("\r\n\u00A0fim\u00AD"),
    };
    for (const QString &t : textos) {
        // Removing accents inside the filter must give the same result as RemoverAcentos followed
        // by the filter with removal off, both with and without line-break replacement.
        EXPECT_EQ(FiltrarTextoXML(true, t, true), FiltrarTextoXML(true, RemoverAcentos(t), false)) << qPrintable(t);
        EXPECT_EQ(FiltrarTextoXML(false, t, true, false), FiltrarTextoXML(false, RemoverAcentos(t), false, false));
    }
}

TEST(Validation, RestoringTextDecodesReferencesAsCodePoints)
{
    // Each reference is decoded once: an escaped ampersand followed by "lt;" is the typed text
    // "&lt;", never "<" (decoding one reference after another would turn it into markup).
    struct Case { const char *xml; const char *text; };
    // The last two rows show that a bare ampersand and a reference without its semicolon are kept
    // as typed.
    const Case once[] = {
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        {"&amp;#39;", "&#39;"},
        {"&amp;#x20AC;", "&#x20AC;"},
        {"&amp;quot;x&amp;gt;", "&quot;x&gt;"},
        {"a &amp; b", "a & b"},
        {"&&amp;", "&&"},
        {"&lt&gt;", "&lt>"},
    };
    for (const Case &c : once)
        EXPECT_EQ(RestaurarTextoXML(QString::fromUtf8(c.xml)), QString::fromUtf8(c.text)) << c.xml;
    EXPECT_EQ(RestaurarTextoXML(QStringLiteral("a &lt;b&gt; &quot;c&quot; &#39;d&#39;")),
              QStringLiteral("a <b> \"c\" 'd'"));
    // CDATA content comes out verbatim and undecoded, and a stray ]]> outside it is left as text.
    EXPECT_EQ(RestaurarTextoXML(QStringLiteral("<![CDATA[x &amp; y]]> ]]>")), QStringLiteral("x &amp; y ]]>"));
    // Character references name code points, in hexadecimal or decimal.
    EXPECT_EQ(RestaurarTextoXML(QStringLiteral("10&#x20AC;")), QStringLiteral("10€"));
    EXPECT_EQ(RestaurarTextoXML(QStringLiteral("10&#8364; &#xe9;&#233;")), QStringLiteral("10€ éé"));
    EXPECT_EQ(RestaurarTextoXML(QStringLiteral("&#x1F600;")), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // Malformed references stay as typed: non-hex digits, no digits, a value past U+10FFFF and a
    // missing semicolon.
    EXPECT_EQ(RestaurarTextoXML(QStringLiteral("&#xZZ; &#; &#x110000; &#12")),
              QStringLiteral("&#xZZ; &#; &#x110000; &#12"));
}

// The offset of the first byte that is not UTF-8, so a bad file or answer is named precisely.
TEST(Validation, FirstByteThatIsNotUtf8)
{
    // Each case pairs bytes with the offset of the first invalid byte, or -1 when all the bytes
    // are valid UTF-8.
    const struct
    {
        QByteArray bytes;
        qsizetype posicao;
    } casos[] = {
        {"ASCII", -1},
        {"a\xc3\xa7\xc3\xa3o \xe2\x82\xac \xf0\x9f\x98\x80", -1},
        {"p\xe3o", 1},                 // Latin-1 byte
        {"ok\xc3", 2},                 // sequence cut at the end
        {"\xc0\x80", 0},              // overlong
        {"ab\xed\xa0\x80", 2},        // surrogate
        {"\xf4\x90\x80\x80", 0},      // above U+10FFFF
        {"\xc3\xa7\xc3(", 2},         // continuation missing
    };
    for (const auto &c : casos)
        EXPECT_EQ(PosicaoByteInvalidoUTF8(c.bytes), c.posicao) << c.bytes.toHex().constData();
    qsizetype pos = 0;
    // The byte-order mark is dropped, the invalid byte becomes U+FFFD and its offset goes to pos.
    // P, a two-byte character, o and a space take offsets 0 to 4, so the lone byte is at 5.
    EXPECT_EQ(DecodificarUTF8("\xef\xbb\xbfP\xc3\xa3o \xe9", &pos), QStringLiteral("Pão \uFFFD"));
    EXPECT_EQ(pos, 5); // offsets count after the byte-order mark
}

TEST(Validation, SmallTextHelpers)
{
    // With true, a numeric house number is trimmed and zero-padded to three digits. Longer numbers
    // and non-numeric ones such as S/N or 1A stay as they are, and false leaves the text alone.
    EXPECT_EQ(CompletarNumeroEndereco(true, QStringLiteral(" 7 ")), QStringLiteral("007"));
    EXPECT_EQ(CompletarNumeroEndereco(true, QStringLiteral("12")), QStringLiteral("012"));
    EXPECT_EQ(CompletarNumeroEndereco(true, QStringLiteral("123")), QStringLiteral("123"));
    EXPECT_EQ(CompletarNumeroEndereco(true, QStringLiteral("S/N")), QStringLiteral("S/N"));
    EXPECT_EQ(CompletarNumeroEndereco(true, QStringLiteral("1A")), QStringLiteral("1A"));
    EXPECT_EQ(CompletarNumeroEndereco(false, QStringLiteral("7")), QStringLiteral("7"));
    // The text needs at least one character, and all of them must be digits with no blanks.
    EXPECT_TRUE(TextoEhNumerico(QStringLiteral("0123")));
    EXPECT_FALSE(TextoEhNumerico(QString()));
    EXPECT_FALSE(TextoEhNumerico(QStringLiteral("12 ")));
    // The text's first word, up to a space, must appear between two pipes in the list. A missing
    // closing pipe or an empty list gives false.
    EXPECT_TRUE(ConstaNaLista(QStringLiteral("det nItem=\"1\""), QStringLiteral("|det|")));
    EXPECT_FALSE(ConstaNaLista(QStringLiteral("det nItem=\"1\""), QStringLiteral("|det")));
    EXPECT_TRUE(ConstaNaLista(QStringLiteral("obsCont xCampo"), QStringLiteral("||a|obsCont|")));
    EXPECT_FALSE(ConstaNaLista(QStringLiteral("x"), QString()));
    // Positions are 1-based and 0 means not found. In banana, searching for a from 1 finds
    // position 2, and from 3 finds position 4.
    EXPECT_EQ(PosAPartirDe(QStringLiteral("a"), QStringLiteral("banana"), 1), 2);
    EXPECT_EQ(PosAPartirDe(QStringLiteral("a"), QStringLiteral("banana"), 3), 4);
    EXPECT_EQ(PosAPartirDe(QStringLiteral("x"), QStringLiteral("banana"), 1), 0);
    EXPECT_EQ(IIf(true, 1, 2), 1);
    // Code points are counted, so a character made of two UTF-16 units counts once.
    EXPECT_EQ(ContarCaracteres(QStringLiteral("Ação")), 4);
    EXPECT_EQ(ContarCaracteres(QString::fromUtf8("a\xF0\x9F\x98\x80")), 2);
}

} // namespace
