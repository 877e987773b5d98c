/*
 * Tests the building and checking of 44-digit access keys and other document numbers, along with
 * signature templates, URI extraction, signed-text detection, city-table lookup and the CSRT hash.
 * Each test calls the model functions directly with literal inputs and compares the results to
 * fixed expected strings or flags. Key parts are read back by position: the eight-digit cNF sits
 * at offset 35. The seeded random-code test calls SemearCodigoNumerico before GerarCodigoNumerico
 * so that the sequence can be replayed. The city test writes its own table file into a temporary
 * folder and points the lookups at that folder.
 */
#include "nfce/model/chave.h"
#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane::nfce;

namespace {

// Every key built with this date carries 2401 as its year and month.
const QDateTime kJan2024(QDate(2024, 1, 15), QTime(10, 0));

// Expected keys: 43-digit bases with their check digits computed by a separate script.
TEST(Chave, BuildsKeysWithIndependentlyComputedCheckDigits)
{
    struct Case
    {
        int cUF; const char *doc; int serie; QDateTime date; int nNF; int tpEmis; int cNF; int modelo;
        const char *key;
    };
    // Key layout, traced from the first case: 35 state, 2401 year and month, 11222333000181
    // document, 65 model, 001 series, 000000123 number, 1 emission type, 12345678 code, 3 check
    // digit. The CPF case pads 11144477735 to 00011144477735, and the cNF of -2 comes out as
    // 00000000.
    const Case cases[] = {
        {35, "11.222.333/0001-81", 1, kJan2024, 123, 1, 12345678, 65, "35240111222333000181650010000001231123456783"},
        {35, "33000167000101", 999, QDateTime(QDate(2026, 12, 1), QTime()), 999999999, 9, 87654321, 65,
         "35261233000167000101659999999999999876543219"},
        {53, "11222333000181", 0, QDateTime(QDate(2019, 1, 31), QTime(23, 59)), 1, 1, -2, 55,
         "53190111222333000181550000000000011000000002"},
        {43, "111.444.777-35", 920, QDateTime(QDate(2025, 6, 1), QTime()), 4567, 1, 24681357, 65,
         "43250600011144477735659200000045671246813573"},
        {13, "3300016700010", 2, QDateTime(QDate(2022, 3, 5), QTime()), 10000, 9, 13579246, 65,
         "13220303300016700010650020000100009135792464"}, // 13 digits: one zero in front
    };
    for (const Case &c : cases) {
        QString error = QStringLiteral("unset");
        const QString key = MontarChaveAcesso(c.cUF, QString::fromLatin1(c.doc), c.serie, c.date, c.nNF, c.tpEmis,
                                              c.cNF, c.modelo, &error);
        EXPECT_EQ(key, QString::fromLatin1(c.key)) << c.key;
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // A short code is zero-padded on the left to eight digits, while a negative code other than -1
    // gives eight zeros.
    EXPECT_EQ(MontarChaveAcesso(35, QStringLiteral("11222333000181"), 1, kJan2024, 1, 1, 12345, 65).mid(35, 8),
              QStringLiteral("00012345"));
    EXPECT_EQ(MontarChaveAcesso(35, QStringLiteral("11222333000181"), 1, kJan2024, 1, 1, -5, 65).mid(35, 8),
              QStringLiteral("00000000"));
}

// A part too wide for its field, or negative, used to be cut into a key that looked valid.
TEST(Chave, RefusesPartsThatDoNotFitInsteadOfCuttingThem)
{
    struct Case { const char *name; int cUF; const char *doc; int serie; int nNF; int tpEmis; int cNF; int modelo;
                  const char *message; };
    // Each case overflows one field's width (3-digit series, 9-digit number, 14-digit document,
    // 2-digit model, 1-digit type, 8-digit code) or is negative or an unknown state, and must give
    // an empty key with an error that names the field.
    const Case cases[] = {
        {"series_too_wide", 35, "11222333000181", 1000, 1, 1, 12345678, 65, "Série"},
        {"series_negative", 35, "11222333000181", -1, 1, 1, 12345678, 65, "Série"},
        {"number_too_wide", 35, "11222333000181", 1, 1000000000, 1, 12345678, 65, "Número da nota"},
        {"number_negative", 35, "11222333000181", 1, -7, 1, 12345678, 65, "Número da nota"},
        {"cnpj_too_wide", 35, "112223330001810", 1, 1, 1, 12345678, 65, "CNPJ/CPF"},
        {"model_too_wide", 35, "11222333000181", 1, 1, 1, 12345678, 100, "Modelo"},
        {"tpEmis_too_wide", 35, "11222333000181", 1, 1, 10, 12345678, 65, "Tipo de emissão"},
        {"cnf_too_wide", 35, "11222333000181", 1, 1, 1, 123456789, 65, "Código numérico"},
        {"unknown_state", -1, "11222333000181", 1, 1, 1, 12345678, 65, "Código da UF inválido"},
        {"state_zero", 0, "11222333000181", 1, 1, 1, 12345678, 65, "Código da UF inválido"},
    };
    for (const Case &c : cases) {
        QString error;
        const QString key = MontarChaveAcesso(c.cUF, QString::fromLatin1(c.doc), c.serie, kJan2024, c.nNF, c.tpEmis,
                                              c.cNF, c.modelo, &error);
        EXPECT_TRUE(key.isEmpty()) << c.name << " gave " << key.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(key.contains(QStringLiteral("-1")));
    }
    QString error;
    // An invalid date cannot supply the year and month, so it must also give an empty key and an
    // error.
    EXPECT_TRUE(MontarChaveAcesso(35, QStringLiteral("11222333000181"), 1, QDateTime(), 1, 1, 1, 65, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(Chave, RandomCodeIsValidAndRepeatableFromASeed)
{
    // Reseeding with the same value must replay the same 200 codes. Each code must be in range and
    // must pass ValidarCodigoNumerico against the note number it was made for.
    SemearCodigoNumerico(20261212);
    QList<int> first;
    for (int i = 0; i < 200; ++i) {
        const int code = GerarCodigoNumerico(i);
        EXPECT_TRUE(ValidarCodigoNumerico(code, i)) << code;
        EXPECT_GE(code, 0);
        EXPECT_LE(code, 99999998);
        first << code;
    }
    SemearCodigoNumerico(20261212);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(GerarCodigoNumerico(i), first[i]);
    // Fixed algorithm: these values hold on every machine and compiler.
    GeradorCodigoNumerico fixed(0);
    // The first two outputs from seed 0 are pinned, so any change to the generator's arithmetic is
    // detected.
    EXPECT_EQ(fixed.proximo(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(fixed.proximo(), 0x6E789E6AA1B965F4ULL);

    // cNF 0 and -1 ask for a random code that is not the note number nor a forbidden sequence.
    for (int cNF : {0, -1}) {
        const QString key = MontarChaveAcesso(35, QStringLiteral("11222333000181"), 1, kJan2024, 5, 1, cNF, 65);
        ASSERT_EQ(key.size(), 44);
        // The code taken from offset 35 must pass validation against note number 5, and the whole
        // key must still pass its check digit.
        EXPECT_TRUE(ValidarCodigoNumerico(key.mid(35, 8).toInt(), 5));
        EXPECT_TRUE(ValidarChaveAcesso(key));
    }
}

TEST(Chave, FormattingAndDocumentNumbers)
{
    // The "NFe" prefix is dropped, and the 44 digits are shown in groups of four.
    EXPECT_EQ(FormatarChaveAcesso(QStringLiteral("NFe35240111222333000181650010000001231123456783")),
              QStringLiteral("3524 0111 2223 3300 0181 6500 1000 0001 2311 2345 6783"));
    // Spaces are trimmed, the number is zero-padded to nine digits, and the digits are grouped in
    // threes.
    EXPECT_EQ(FormatarNumeroDocumento(QStringLiteral(" 123 ")), QStringLiteral("000.000.123"));
    EXPECT_EQ(FormatarNumeroDocumento(QStringLiteral("123456789")), QStringLiteral("123.456.789"));

    const QDate today(2026, 6, 1);
    // With today in 2026, twelve digits starting with year 26 or 25 pass, year 24 fails, and
    // eleven digits fail.
    EXPECT_TRUE(ValidarNumeroDI(QStringLiteral("260000000001"), today));
    EXPECT_TRUE(ValidarNumeroDI(QStringLiteral("250000000001"), today));
    EXPECT_FALSE(ValidarNumeroDI(QStringLiteral("240000000001"), today));
    EXPECT_FALSE(ValidarNumeroDI(QStringLiteral("26000000001"), today));
    // 2260000001: weights 2..9,2,3 from the right give 66, remainder 0 -> digit 0.
    EXPECT_TRUE(ValidarNumeroDIComDigito(QStringLiteral("22600000010"), today));
    // Changing only the last digit breaks the check, and so does changing the leading digit.
    EXPECT_FALSE(ValidarNumeroDIComDigito(QStringLiteral("22600000019"), today));
    EXPECT_FALSE(ValidarNumeroDIComDigito(QStringLiteral("32600000010"), today));
    EXPECT_TRUE(ValidarNumeroRE(QStringLiteral("260000000001"), today));
    EXPECT_FALSE(ValidarNumeroRE(QStringLiteral("260000000000"), today));
    // Drawback 26000001: sum 2*9+6*8+1*2 = 68, 68 mod 11 = 2, digit 9.
    EXPECT_TRUE(ValidarNumeroDrawback(QStringLiteral("260000019"), today));
    // The eleven-digit form with a four-digit year 2026 is accepted, as well as the nine-digit
    // form.
    EXPECT_TRUE(ValidarNumeroDrawback(QStringLiteral("20260000019"), today));
    EXPECT_TRUE(ValidarNumeroDrawback(QStringLiteral("240000013"), today)); // within two years: 52 mod 11 = 8, digit 3
    EXPECT_FALSE(ValidarNumeroDrawback(QStringLiteral("260000018"), today));
    // RECOPI 000000000000000001 -> weights 1.. from the right: sum 1 -> r 1 -> 0; then 19 digits
    // "0000000000000000010": sum 2 -> 9.
    EXPECT_TRUE(ValidarNumeroRECOPI(QStringLiteral("00000000000000000109")));
    EXPECT_FALSE(ValidarNumeroRECOPI(QStringLiteral("00000000000000000108")));
    // Two letters in any case followed by four digits pass; a digit in the second position, or
    // only three digits, fail.
    EXPECT_TRUE(ValidarNVE(QStringLiteral("Ab1234")));
    EXPECT_FALSE(ValidarNVE(QStringLiteral("A11234")));
    EXPECT_FALSE(ValidarNVE(QStringLiteral("AB123")));
}

TEST(Chave, SignatureTemplateAndUri)
{
    // With the certificate flag set, KeyInfo holds an empty X509Certificate, and the URI becomes
    // "#" followed by the given Id.
    const QString sha1 = MontarModeloAssinatura(QStringLiteral("NFe123"), true, QString());
    EXPECT_EQ(sha1,
              QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
                             "<Reference URI=\"#NFe123\"><Transforms>"
                             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
                             "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                             "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
                             "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
                             "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>"));
    // With no URI, Reference URI is empty. Without the certificate KeyInfo is empty, and the extra
    // attribute text goes straight after the namespace.
    const QString bare = MontarModeloAssinatura(QString(), false, QStringLiteral(" Id=\"S1\""), dgstSHA256);
    EXPECT_TRUE(bare.contains(QStringLiteral("<KeyInfo></KeyInfo>")));
    EXPECT_TRUE(bare.contains(QStringLiteral("<Reference URI=\"\">")));
    EXPECT_TRUE(bare.startsWith(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\">")));
    EXPECT_TRUE(bare.contains(QStringLiteral("xmldsig-more#rsa-sha256")));
    EXPECT_TRUE(bare.contains(QStringLiteral("xmlenc#sha256")));
    EXPECT_TRUE(MontarModeloAssinatura(QString(), false, QString(), dgstSHA512).contains(QStringLiteral("rsa-sha512")));

    const QString note = QStringLiteral("<NFe xmlns=\"x\"><infNFe versao=\"4.00\" Id=\"NFe3524\">");
    // The Id value of the named element is returned. An unknown element, an empty element name or
    // an absent attribute name gives an empty string instead of an error.
    EXPECT_EQ(ExtrairURI(note, QStringLiteral("infNFe"), QString()), QStringLiteral("NFe3524"));
    EXPECT_EQ(ExtrairURI(note, QStringLiteral("infXYZ"), QString()), QString());
    EXPECT_EQ(ExtrairURI(note, QString(), QString()), QString());
    EXPECT_EQ(ExtrairURI(note, QStringLiteral("infNFe"), QStringLiteral("Ref")), QString());
    try {
        // A missing closing quote and a missing opening quote each raise their own message.
        ExtrairURI(QStringLiteral("<infNFe Id=\"NFe35"), QStringLiteral("infNFe"));
        ADD_FAILURE();
    } catch (const EFiscalDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não encontrei inicio do URI: aspas final"));
    }
    try {
        ExtrairURI(QStringLiteral("<infNFe Id=NFe35>"), QStringLiteral("infNFe"));
        ADD_FAILURE();
    } catch (const EFiscalDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    }
    // "<signature" in any letter case, anywhere in the text.
    const struct
    {
        const char16_t *xml;
        bool assinado;
    } casos[] = {
        {u"<NFe><SIGNATURE/>", true},
        {u"<signature", true},
        {u"<NFe><Signature xmlns=\"x\"><SignedInfo/></Signature></NFe>", true},
        {u"<SiGnAtUrE><NFe/>", true},
        {u"<\u017Fignature/>", true},
        {u"<NFe/>", false},
        {u"<signatur", false},
        {u"<NFe>signature</NFe>", false},
        {u"< signature/>", false},
        {u"<signaturE", true},
        {u"<sig<signature", true},
        {u"<NFe><Signatura/></NFe>", false},
        {u"", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(XmlEstaAssinado(QString::fromUtf16(c.xml)), c.assinado) << QString::fromUtf16(c.xml).toStdString();
}

TEST(Chave, CityTablesAndCsrtHash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file name carries the state's numeric code (35 for SP); each line is a code, a space and
    // the city name.
    QFile table(dir.filePath(QStringLiteral("MunIBGE-UF35.txt")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(QStringLiteral("3550308 São Paulo\n3509502 Campinas\n").toUtf8());
    table.close();
    EXPECT_EQ(ObterNomeMunicipio(QStringLiteral("SP"), 3509502, dir.path()), QStringLiteral("Campinas"));
    EXPECT_EQ(ObterNomeMunicipio(QStringLiteral("SP"), 1111111, dir.path()), QString());
    // RJ has no table file in the folder, so the lookup gives an empty name rather than failing.
    EXPECT_EQ(ObterNomeMunicipio(QStringLiteral("RJ"), 3304557, dir.path()), QString());
    // The name lookup ignores letter case and accents, so "sao paulo" finds "São Paulo"; a city
    // missing from the table gives 0.
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("sao paulo"), QStringLiteral("SP"), dir.path()), 3550308);
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("Santos"), QStringLiteral("SP"), dir.path()), 0);

    // Checked with: echo -n <code><key> | openssl sha1 -binary | base64
    const QString hash = CalcularHashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"),
                                          QStringLiteral("41180678393592000146558900000006041028190697"));
    EXPECT_EQ(hash, QStringLiteral("aWv6LeEM4X6u4+qBI2OYZ8grigw="));
}

} // namespace
