/*
 * Exercises TGerador, the writer that builds XML text field by field while collecting alerts. It
 * covers how wCampo formats each field type, leaves out empty optional fields, counts lengths,
 * escapes text and writes alerts prefixed by the path of open groups. wGrupo calls build that path
 * (TagNivel) and the ignore lists filter it. Each TGerador accumulates its own ArquivoFormatoXML
 * and ListaDeAlertas, so the tests clear or recreate a writer before checking fresh output. The
 * last test requires the direct decimal, double and text writers either to decline without writing
 * or to give exactly the bytes and alerts of wCampo.
 */
#include "core/decimal4.h"
#include "nfce/model/gerador.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace corvane::nfce;

namespace {

// Builds a fresh TGerador for every call, so options set by one case never leak into the next.
// setup runs before wCampo so the options it changes apply to that field. Alerts are copied out
// only when a list pointer is given.
QString written(TTipoCampo tipo, qint16 min, qint16 max, qint16 occ, const QVariant &value,
                QStringList *alerts = nullptr, void (*setup)(TGerador &) = nullptr)
{
    TGerador g;
    if (setup)
        setup(g);
    // The ID is "X01" and the description "Valor", but only the tag "v" shows in the XML, which is
    // why every expected string below reads "<v>...</v>".
    g.wCampo(tipo, QStringLiteral("X01"), QStringLiteral("v"), min, max, occ, value, QStringLiteral("Valor"));
    if (alerts)
        *alerts = g.ListaDeAlertas;
    return g.ArquivoFormatoXML;
}

TEST(Gerador, FormatsEachTypeAndLeavesOutEmptyOptionalFields)
{
    // occ 0 marks an optional field and occ 1 a mandatory one; min and max are the allowed
    // lengths; xml is the exact expected output, with "" meaning nothing is written.
    struct Case { const char *name; TTipoCampo tipo; qint16 min; qint16 max; qint16 occ; QVariant value; const char *xml; };
    // Fixed moment 2024-03-09 07:05:03 shared by every date and time case, so each format can be
    // read off its expected text (for example tcHorCFe gives "070503").
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 3));
    // Traced rules: a mandatory zero integer with min 3 is padded to "000". Decimal4 raw -26750 is
    // -2.6750 and rounds to "-2.68", while raw 40 (0.0040) rounds to 0.00, so the optional field
    // is dropped. The date 1899-12-30 counts as no date. An optional bool false is still written.
    // " 12 " is trimmed and padded to min 4 as "0012". An empty mandatory text with min 0 becomes
    // a self-closed tag.
    const Case cases[] = {
        {"int_optional_zero", tcInt, 1, 9, 0, 0, ""},
        {"int_mandatory_zero", tcInt, 3, 9, 1, 0, "<v>000</v>"},
        {"int_text", tcInt, 1, 9, 1, QStringLiteral("42"), "<v>42</v>"},
        {"int_not_a_number", tcInt, 1, 9, 1, QStringLiteral("abc"), "<v>0</v>"},
        {"de2_optional_zero", tcDe2, 1, 15, 0, 0.0, ""},
        {"de2_optional_rounds_to_zero", tcDe2, 1, 15, 0, QVariant::fromValue(Decimal4::fromRaw(40)), ""},
        {"de2_mandatory_zero", tcDe2, 1, 15, 1, 0.0, "<v>0.00</v>"},
        {"de2_double", tcDe2, 1, 15, 1, 12.5, "<v>12.50</v>"},
        {"de2_double_half", tcDe2, 1, 15, 1, 2.675, "<v>2.68</v>"},
        {"de2_decimal4", tcDe2, 1, 15, 1, QVariant::fromValue(Decimal4::fromRaw(-26750)), "<v>-2.68</v>"},
        {"de4_int", tcDe4, 1, 15, 1, 3, "<v>3.0000</v>"},
        {"de10_double", tcDe10, 1, 21, 1, 0.1, "<v>0.1000000000</v>"},
        {"de3_text", tcDe3, 1, 15, 1, QStringLiteral("1,5"), "<v>1.500</v>"},
        {"de2_not_a_number", tcDe2, 1, 15, 1, QStringLiteral("x"), "<v>0.00</v>"},
        {"dat", tcDat, 10, 10, 1, when, "<v>2024-03-09</v>"},
        {"datcfe", tcDatCFe, 8, 8, 1, when, "<v>20240309</v>"},
        {"datvcto", tcDatVcto, 10, 10, 1, when, "<v>09/03/2024</v>"},
        {"dathor", tcDatHor, 19, 19, 1, when, "<v>2024-03-09T07:05:03</v>"},
        {"hor", tcHor, 8, 8, 1, when, "<v>07:05:03</v>"},
        {"horcfe", tcHorCFe, 6, 6, 1, when, "<v>070503</v>"},
        {"dat_zero_optional", tcDat, 10, 10, 0, QDateTime(), ""},
        {"dat_zero_date_optional", tcDat, 10, 10, 0, QDateTime(QDate(1899, 12, 30), QTime()), ""},
        {"hor_midnight_optional", tcHor, 8, 8, 0, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), ""},
        {"bool", tcBoolStr, 4, 5, 0, false, "<v>false</v>"},
        {"numstr", tcNumStr, 4, 8, 1, QStringLiteral(" 12 "), "<v>0012</v>"},
        {"str_trimmed", tcStr, 1, 9, 1, QStringLiteral("  ab  "), "<v>ab</v>"},
        {"str_optional_empty", tcStr, 1, 9, 0, QString(), ""},
        {"str_mandatory_empty_min0", tcStr, 0, 9, 1, QString(), "<v/>"},
        {"strorig_filtered", tcStrOrig, 1, 9, 1, QStringLiteral(" ab "), "<v>ab</v>"},
    };
    // The case name is streamed into the failure message so a failing row can be identified.
    for (const Case &c : cases)
        EXPECT_EQ(written(c.tipo, c.min, c.max, c.occ, c.value), QString::fromLatin1(c.xml)) << c.name;

    // SuprimirDecimais drops the decimals only when the fraction is zero: 12.0 becomes "12", while
    // 12.5 keeps "12.50".
    EXPECT_EQ(written(tcDe2, 1, 15, 1, 12.0, nullptr, [](TGerador &g) { g.Opcoes.SuprimirDecimais = true; }),
              QStringLiteral("<v>12</v>"));
    EXPECT_EQ(written(tcDe2, 1, 15, 1, 12.5, nullptr, [](TGerador &g) { g.Opcoes.SuprimirDecimais = true; }),
              QStringLiteral("<v>12.50</v>"));
    // DecimalChar replaces the point as separator in the written number.
    EXPECT_EQ(written(tcDe2, 1, 15, 1, 12.5, nullptr, [](TGerador &g) { g.Opcoes.DecimalChar = u','; }),
              QStringLiteral("<v>12,50</v>"));
    // With the short form off, an empty mandatory text is written as an open and close pair
    // instead of "<v/>".
    EXPECT_EQ(written(tcStr, 1, 9, 1, QString(), nullptr,
                      [](TGerador &g) { g.Opcoes.TagVaziaNoFormatoResumido = false; }),
              QStringLiteral("<v></v>"));
}

TEST(Gerador, EveryAlertTextWithItsPath)
{
    TGerador g;
    // The first argument is the group's text with its attributes and the second its ID; the
    // attribute text appears whole in the alert path "<infNFe versao=\"4.00\"><ide>".
    g.wGrupo(QStringLiteral("infNFe versao=\"4.00\""), QStringLiteral("A01"));
    g.wGrupo(QStringLiteral("ide"), QStringLiteral("B01"));
    // An empty mandatory text is reported as "Nenhum valor informado." and still written as
    // "<natOp/>".
    g.wCampo(tcStr, QStringLiteral("B03"), QStringLiteral("natOp"), 1, 60, 1, QString(), QStringLiteral("Natureza"));
    // "123" has three characters against a minimum of 8, so the alert quotes the value in
    // brackets.
    g.wCampo(tcStr, QStringLiteral("B04"), QStringLiteral("cNF"), 8, 8, 1, QStringLiteral("123"), QStringLiteral("Código"));
    g.wCampo(tcStr, QStringLiteral("B05"), QStringLiteral("xNome"), 1, 5, 1, QStringLiteral("abcdef"), QStringLiteral("Nome"));
    // tcEsp rejects "12a" as invalid content, yet the value is still written.
    g.wCampo(tcEsp, QStringLiteral("B06"), QStringLiteral("cEsp"), 1, 5, 1, QStringLiteral("12a"), QStringLiteral("Esp"));
    // Once "ide" is closed, the alerts that follow carry only "<infNFe versao=\"4.00\">" as their
    // path.
    g.wGrupo(QStringLiteral("/ide"));
    // The five document-number calls below give six alerts, in the order of the expected list; the
    // IDs name the CNPJ tag, the CPF tag or both, joined by "-".
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QStringLiteral("11.222.333/0001-82"));
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QStringLiteral("111.444.777-36"));
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QStringLiteral("112223330001"), true, false);
    // Country 1058 with the last flag set makes the CNPJ check run; this call's alert description
    // reads "CNPJ(MF)".
    g.wCampoCNPJ(QStringLiteral("E02"), QStringLiteral("11222333000182"), 1058, true);
    g.wCampoCPF(QStringLiteral("E03"), QStringLiteral("11144477736"), 1058, true);
    // A value made only of blanks adds no alert, which is why the expected list ends with the CPF
    // alert.
    g.wAlerta(QStringLiteral("Z1"), QStringLiteral("z"), QStringLiteral("ignored"), QStringLiteral("  "));
    const QStringList expected = {
        QStringLiteral("TAG:<infNFe versao=\"4.00\"><ide> ID:B03/natOp(Natureza) - Nenhum valor informado."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"><ide> ID:B04/cNF(Código) - Tamanho menor que o mínimo permitido [123]."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"><ide> ID:B05/xNome(Nome) - Tamanho maior que o máximo permitido [abcdef]."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"><ide> ID:B06/cEsp(Esp) - Conteúdo inválido [12a]."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"> ID:C02/CNPJ(CNPJ) - Conteúdo inválido."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"> ID:C02a/CPF(CPF) - Conteúdo inválido."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"> ID:C02/CNPJ(CNPJ) - Conteúdo inválido."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"> ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"> ID:E02/CNPJ(CNPJ(MF)) - Conteúdo inválido."),
        QStringLiteral("TAG:<infNFe versao=\"4.00\"> ID:E03/CPF(CPF) - Conteúdo inválido."),
    };
    EXPECT_EQ(g.ListaDeAlertas, expected);
    EXPECT_TRUE(g.ArquivoFormatoXML.contains(QStringLiteral("<natOp/><cNF>123</cNF><xNome>abcdef</xNome><cEsp>12a</cEsp>")))
        << "rejected values are written unchanged";

    // A custom template and the item group: closing "det" drops the item's whole path.
    TGerador item;
    // The template places the fields in any order with "|" between them; this output also shows no
    // final period and the description " Desc " trimmed to "Desc".
    item.Opcoes.FormatoAlerta = QStringLiteral("%ID%|%TAG%|%DESCRICAO%|%MSG%|%TAGNIVEL%");
    item.wGrupo(QStringLiteral("det nItem=\"1\""));
    item.wGrupo(QStringLiteral("prod"));
    item.wCampo(tcStr, QStringLiteral("I04"), QStringLiteral("xProd"), 1, 3, 1, QStringLiteral("abcd"), QStringLiteral(" Desc "));
    item.wGrupo(QStringLiteral("/det"));
    // Without a description the %DESCRICAO% slot is empty, and closing "det" has left %TAGNIVEL%
    // empty too.
    item.wCampo(tcStr, QStringLiteral("W01"), QStringLiteral("vNF"), 1, 1, 1, QString());
    EXPECT_EQ(item.ListaDeAlertas,
              QStringList({QStringLiteral("I04|xProd|Desc|Tamanho maior que o máximo permitido [abcd]|<det nItem=\"1\"><prod>"),
                           QStringLiteral("W01|vNF||Nenhum valor informado|")}));
}

TEST(Gerador, IgnoreListsFollowTheirCurrentText)
{
    // The ignore lists may be changed between documents; the writer must answer by the list as
    // it stands at each group.
    TGerador g;
    // An entry between two bars matches a group by its name and first attribute key, so "NFe
    // xmlns=\"urn:x\"" never enters the path.
    g.FIgnorarTagNivel = QStringLiteral("|NFe xmlns|");
    g.wGrupo(QStringLiteral("NFe xmlns=\"urn:x\""));
    g.wGrupo(QStringLiteral("ide"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<ide>"));
    g.FIgnorarTagNivel = QStringLiteral("|/ide|");
    g.wGrupo(QStringLiteral("/ide")); // now ignored: the path keeps "<ide>"
    g.wGrupo(QStringLiteral("emit"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<ide><emit>"));
    // With the list cleared, the second "/ide" takes "<ide>" out of the path, leaving only
    // "<emit>".
    g.FIgnorarTagNivel.clear();
    g.wGrupo(QStringLiteral("/ide"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<emit>"));
    g.FIgnorarTagNivel = QStringLiteral("emit|"); // no entry stands between two bars
    g.wGrupo(QStringLiteral("/emit"));
    EXPECT_EQ(g.TagNivel(), QString());
}

TEST(Gerador, LengthsAreCountedInCharacters)
{
    QStringList alerts;
    // "Ação" has four characters (six bytes in UTF-8).
    EXPECT_EQ(written(tcStr, 4, 4, 1, QStringLiteral("Ação"), &alerts,
                      [](TGerador &g) { g.Opcoes.RetirarAcentos = false; }),
              QStringLiteral("<v>Ação</v>"));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    // With accent removal on by default, four characters against a maximum of 3 still give exactly
    // one alert.
    written(tcStr, 1, 3, 1, QStringLiteral("Ação"), &alerts);
    EXPECT_EQ(alerts.size(), 1);
    // Accents are removed in the written text by default; the length is judged on the content.
    EXPECT_EQ(written(tcStr, 1, 60, 1, QStringLiteral("Ação"), &alerts), QStringLiteral("<v>Acao</v>"));
    // A decimal of max 15 accepts 16 characters with the separator.
    written(tcDe2, 1, 15, 1, 1234567890123.45, &alerts);
    EXPECT_TRUE(alerts.isEmpty());
    written(tcDe2, 1, 15, 1, 12345678901234.5, &alerts);
    EXPECT_EQ(alerts.size(), 1);
}

TEST(Gerador, EscapesTextAndKeepsRawValuesSafe)
{
    // All five markup characters are replaced by entities, and the single quote becomes "&#39;".
    EXPECT_EQ(written(tcStr, 1, 60, 1, QStringLiteral("A & B <c> \"d\" 'e'")),
              QStringLiteral("<v>A &amp; B &lt;c&gt; &quot;d&quot; &#39;e&#39;</v>"));
    TGerador g;
    // The final false turns off parsing. In urlChave the "&" is still escaped, qrCode keeps its
    // CDATA block byte for byte, and DigestValue is only trimmed.
    g.wCampo(tcStr, QStringLiteral("ZX03"), QStringLiteral("urlChave"), 1, 85, 1,
             QStringLiteral("http://x.gov.br/nfce?a=1&b=2"), QString(), false);
    g.wCampo(tcStr, QStringLiteral("ZX02"), QStringLiteral("qrCode"), 1, 600, 1,
             QStringLiteral("<![CDATA[http://x.gov.br/qr?p=1|2&3]]>"), QString(), false);
    g.wCampo(tcStr, QStringLiteral("XS17"), QStringLiteral("DigestValue"), 1, 99, 1,
             QStringLiteral("  ab+/cd==  "), QString(), false);
    EXPECT_EQ(g.ArquivoFormatoXML,
              QStringLiteral("<urlChave>http://x.gov.br/nfce?a=1&amp;b=2</urlChave>"
                             "<qrCode><![CDATA[http://x.gov.br/qr?p=1|2&3]]></qrCode>"
                             "<DigestValue>ab+/cd==</DigestValue>"));
    // Runs of spaces collapse to one, and the CR LF pair becomes ";".
    EXPECT_EQ(written(tcStr, 1, 60, 1, QStringLiteral("a   b\r\nc")), QStringLiteral("<v>a b;c</v>"));
}

TEST(Gerador, DocumentNumbersByDigitCount)
{
    TGerador g;
    // Ten digits are read as a CPF and padded with a leading zero to eleven.
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QStringLiteral("11.444.777-35")); // ten digits
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CPF>01144477735</CPF>"));
    // Output and alerts are cleared so that each check sees only the call that follows.
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    // An empty number with the mandatory flag off writes nothing and raises no alert.
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QString(), false);
    EXPECT_TRUE(g.ArquivoFormatoXML.isEmpty());
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
    // Thirteen digits are read as a CNPJ and padded to fourteen.
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QStringLiteral("1222333000181"));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CNPJ>01222333000181</CNPJ>"));
    // A number longer than a CNPJ is written whole and alerted, never cut to fourteen digits
    // (cutting "112223330001810" would give the valid CNPJ 11222333000181).
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QStringLiteral("112223330001810"));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CNPJ>112223330001810</CNPJ>"));
    EXPECT_TRUE(g.ListaDeAlertas.join(u'\n').contains(QStringLiteral("CNPJ-CPF")));
    g.ArquivoFormatoXML.clear();
    // With "123" and country 1234, an empty CNPJ tag is written.
    g.wCampoCNPJ(QStringLiteral("E02"), QStringLiteral("123"), 1234, true);
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CNPJ/>"));
}

TEST(Gerador, OnlyValidateWritesNothingButAlerts)
{
    TGerador g;
    // SomenteValidar suppresses every byte of XML while length checks still add their alerts.
    g.Opcoes.SomenteValidar = true;
    g.wGrupo(QStringLiteral("ide"));
    g.wCampo(tcStr, QStringLiteral("B05"), QStringLiteral("x"), 1, 2, 1, QStringLiteral("abc"));
    EXPECT_TRUE(g.ArquivoFormatoXML.isEmpty());
    EXPECT_EQ(g.ListaDeAlertas.size(), 1);
}

TEST(Gerador, IndentationAndWellFormedOutput)
{
    TGerador g;
    // Indentation puts three spaces per open level and CR LF after each tag, as the expected text
    // shows.
    g.Opcoes.IdentarXML = true;
    // The false third argument writes the declaration as given, without a closing tag, and it adds
    // no indentation level for the groups that follow.
    g.wGrupo(QStringLiteral("?xml version=\"1.0\" encoding=\"UTF-8\"?"), QString(), false);
    g.wGrupo(QStringLiteral("doc xmlns=\"urn:x\""));
    g.wGrupo(QStringLiteral("ide"));
    g.wCampo(tcStr, QStringLiteral("B01"), QStringLiteral("xNome"), 1, 60, 1, QStringLiteral("Pão & <Cia> \"Ltda\""));
    g.wCampo(tcStr, QStringLiteral("B02"), QStringLiteral("vazio"), 0, 60, 1, QString());
    // 10.005 is written as "10.01" with two decimals.
    g.wCampo(tcDe2, QStringLiteral("B03"), QStringLiteral("vNF"), 1, 15, 1, 10.005);
    g.wGrupo(QStringLiteral("/ide"));
    g.wGrupo(QStringLiteral("/doc"));
    EXPECT_EQ(g.ArquivoFormatoXML,
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<doc xmlns=\"urn:x\">\r\n   <ide>\r\n"
                             "      <xNome>Pao &amp; &lt;Cia&gt; &quot;Ltda&quot;</xNome>\r\n      <vazio/>\r\n"
                             "      <vNF>10.01</vNF>\r\n   </ide>\r\n</doc>\r\n"));
    // Every group opened has been closed, so the indentation level is back to zero.
    EXPECT_EQ(g.Opcoes.NivelIdentacao(), 0);

    // The saved file is checked by running xmllint with --noout, so the test needs that program to
    // be runnable; a zero exit code means the output parsed as well-formed XML.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    ASSERT_TRUE(g.SalvarArquivo(path));
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // The test fails if xmllint has not finished within 20 seconds.
    ASSERT_TRUE(xmllint.waitForFinished(20000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

} // namespace

// The direct writers of amounts and texts give wCampo's bytes and alerts, or hand the field back
// to it untouched, whatever the value and the options.
// The alerts' path: a group closed leaves it by the first entry of its name, closing an item (or
// any group whose name starts with "det") cuts it at the first item and empties it when there is
// none, and a group opened with attributes is never closed by its bare name.
TEST(Gerador, PathOfTheOpenGroups)
{
    TGerador g;
    // Two ignore entries hide NFe and infNFe from the path while nfeProc stays.
    g.FIgnorarTagNivel = QStringLiteral("|NFe xmlns|infNFe versao|");
    struct Passo { const char *grupo; const char *caminho; };
    // Traced path: "/detExport" starts with "det", so it cuts at the first item and leaves only
    // nfeProc. After a, b, a, "/a" removes the first "a" entry and gives "<b><a>". "/c" is not
    // open and changes nothing. "/nfeProc" cannot close a group opened with attributes. "/det"
    // with no item empties the path, and repeating it keeps the path empty.
    const Passo passos[] = {
        {"nfeProc versao=\"4.00\"", "<nfeProc versao=\"4.00\">"},
        {"NFe xmlns=\"urn:x\"", "<nfeProc versao=\"4.00\">"},
        {"infNFe versao=\"4.00\" Id=\"NFe1\"", "<nfeProc versao=\"4.00\">"},
        {"det nItem=\"1\"", "<nfeProc versao=\"4.00\"><det nItem=\"1\">"},
        {"prod", "<nfeProc versao=\"4.00\"><det nItem=\"1\"><prod>"},
        {"detExport", "<nfeProc versao=\"4.00\"><det nItem=\"1\"><prod><detExport>"},
        {"/detExport", "<nfeProc versao=\"4.00\">"},
        {"a", "<nfeProc versao=\"4.00\"><a>"},
        {"b", "<nfeProc versao=\"4.00\"><a><b>"},
        {"a", "<nfeProc versao=\"4.00\"><a><b><a>"},
        {"/a", "<nfeProc versao=\"4.00\"><b><a>"},
        {"/c", "<nfeProc versao=\"4.00\"><b><a>"},
        {"/b", "<nfeProc versao=\"4.00\"><a>"},
        {"/nfeProc", "<nfeProc versao=\"4.00\"><a>"},
        {"/det", ""},
        {"/det", ""},
        {"ide", "<ide>"},
        {"/ide", ""},
    };
    for (const Passo &p : passos) {
        // Every step uses the same ID "x01"; only the path is checked in the loop.
        g.wGrupo(QString::fromUtf8(p.grupo), QStringLiteral("x01"));
        EXPECT_EQ(g.TagNivel(), QString::fromUtf8(p.caminho)) << p.grupo;
    }
    // IDNivel is empty after the path has been emptied and "ide" opened and closed.
    EXPECT_EQ(g.IDNivel, QString());
    g.wGrupo(QStringLiteral("emit"), QStringLiteral("c01"));
    // The group ID is stored upper-cased: "c01" becomes "C01".
    EXPECT_EQ(g.IDNivel, QStringLiteral("C01"));
    // wFecharGrupo closes by the bare name, as wGrupo with "/emit" would.
    g.wFecharGrupo(u"emit");
    EXPECT_TRUE(g.TagNivel().isEmpty());
    // Groups that had nothing written inside them are written as open and close pairs, not
    // self-closed.
    EXPECT_TRUE(g.ArquivoFormatoXML.endsWith(QStringLiteral("<ide></ide><emit></emit>")));
}

TEST(Gerador, DirectFieldsWriteWhatTheWholeRoadWrites)
{
    using Preparo = void (*)(TGerador &);
    // Each option set is applied to both writers; "&" as the decimal character checks that the
    // direct writers escape a separator that is markup.
    const Preparo opcoes[] = {
        [](TGerador &) {},
        [](TGerador &g) { g.Opcoes.DecimalChar = u','; },
        [](TGerador &g) { g.Opcoes.SuprimirDecimais = true; },
        [](TGerador &g) { g.Opcoes.IdentarXML = true; },
        [](TGerador &g) { g.Opcoes.RetirarAcentos = false; g.Opcoes.RetirarEspacos = false; },
        [](TGerador &g) { g.Opcoes.DecimalChar = u'&'; },
    };
    // bruto is the raw Decimal4 value with four implied decimals, so 123456 stands for 12.3456.
    struct Valor { TTipoCampo tipo; qint16 min, max, occ; qint64 bruto; };
    // Raw 49 and 50 are 0.0049 and 0.0050, on either side of rounding an optional two-decimal
    // field to zero. 99999999 (9999.9999) exceeds the three-character maximum of tcDe3.
    const Valor valores[] = {
        {tcDe2, 1, 15, 1, 123456}, {tcDe2, 1, 15, 0, 0}, {tcDe2, 1, 15, 1, 0}, {tcDe2, 1, 15, 0, 49},
        {tcDe2, 1, 15, 0, 50}, {tcDe4, 0, 15, 1, -12345}, {tcDe10, 0, 21, 1, 39900}, {tcDe3, 1, 3, 1, 99999999},
        {tcDe6, 5, 12, 1, 7}, {tcDe2, 1, 2, 0, 0},
    };
    struct Texto { qint16 min, max, occ; const char *valor; bool parse; const char *atributo; };
    // Among the texts, the emoji is one character but two UTF-16 units against a 2..2 limit, and
    // the CDATA and "a<b" rows run with parsing off.
    const Texto textos[] = {
        {1, 60, 1, "ARROZ 5KG", true, ""}, {1, 60, 1, "  A & B <C> \"D\" 'E'  ", true, ""},
        {1, 60, 1, "CAFÉ  COM   AÇÚCAR", true, ""}, {1, 5, 1, "LONGO DEMAIS", true, ""},
        {3, 60, 1, "AB", true, ""}, {1, 60, 1, "", true, ""}, {0, 60, 1, "", true, ""}, {0, 60, 0, "  ", true, ""},
        {1, 60, 1, "<![CDATA[x<y]]>", false, ""}, {1, 60, 1, "a<b", false, ""}, {1, 60, 1, "1\r\n2", true, ""},
        {1, 60, 1, "10", true, "nItem=\"1\""}, {2, 2, 1, "\xF0\x9F\x98\x80", true, ""},
        {1, 60, 1, "A B C", true, ""}, {1, 60, 1, "A  B", false, ""}, {1, 60, 1, "x\ty", true, ""},
        {1, 60, 1, "P\xC3\xA3o \xC2\xBD kg", true, ""}, {1, 60, 1, "a\x7F" "b", true, ""},
        {1, 60, 1, "it's", true, ""}, {4, 4, 1, "ABCD", true, ""}, {5, 60, 1, "ABCD", true, ""},
    };
    // Unit prices and cane quantities are doubles.
    struct Duplo { TTipoCampo tipo; qint16 min, max, occ; double valor; };
    // 4e-11 and 6e-11 lie on either side of rounding to zero at ten decimals; 1e300, -0.0 and NaN
    // test the edges of conversion.
    const Duplo duplos[] = {
        {tcDe10, 0, 21, 1, 49.9}, {tcDe10, 0, 21, 1, 0.1 + 0.2}, {tcDe4, 0, 21, 1, 2.00005},
        {tcDe10, 0, 21, 0, 0.0}, {tcDe10, 0, 21, 1, 0.0}, {tcDe10, 0, 21, 0, 4e-11}, {tcDe10, 0, 21, 0, 6e-11},
        {tcDe2, 0, 5, 1, 123456.789}, {tcDe10, 11, 21, 1, 1.5}, {tcDe10, 0, 21, 1, -0.0},
        {tcDe2, 0, 15, 1, -12.345}, {tcDe10, 1, 21, 1, 1e300}, {tcDe6, 0, 21, 1, 9.9999995},
        {tcDe10, 0, 21, 1, std::numeric_limits<double>::quiet_NaN()},
    };
    for (std::size_t o = 0; o < std::size(opcoes); ++o) {
        for (const Valor &v : valores) {
            TGerador todo, direto;
            opcoes[o](todo);
            opcoes[o](direto);
            const Decimal4 d = Decimal4::fromRaw(v.bruto);
            todo.wCampo(v.tipo, u"X01", u"vX", v.min, v.max, v.occ, QVariant::fromValue(d), u"Valor");
            // A false return means the direct writer declined; it must then have written nothing,
            // and the fallback through wCampo must give the same result as the reference writer.
            if (!direto.wCampoDecimalDireto(v.tipo, u"vX", v.min, v.max, v.occ, d)) {
                EXPECT_TRUE(direto.ArquivoFormatoXML.isEmpty());
                direto.wCampo(v.tipo, u"X01", u"vX", v.min, v.max, v.occ, QVariant::fromValue(d), u"Valor");
            }
            // Bytes and alerts are both compared, so a direct writer that formats right but
            // reports differently still fails.
            EXPECT_EQ(direto.ArquivoFormatoXML, todo.ArquivoFormatoXML) << o << " " << v.bruto;
            EXPECT_EQ(direto.ListaDeAlertas, todo.ListaDeAlertas) << o << " " << v.bruto;
        }
        for (const Duplo &v : duplos) {
            TGerador todo, direto;
            opcoes[o](todo);
            opcoes[o](direto);
            todo.wCampo(v.tipo, u"X03", u"vUn", v.min, v.max, v.occ, QVariant(v.valor), u"Unitario");
            if (!direto.wCampoDuploDireto(v.tipo, u"vUn", v.min, v.max, v.occ, v.valor)) {
                EXPECT_TRUE(direto.ArquivoFormatoXML.isEmpty());
                direto.wCampo(v.tipo, u"X03", u"vUn", v.min, v.max, v.occ, QVariant(v.valor), u"Unitario");
            }
            EXPECT_EQ(direto.ArquivoFormatoXML, todo.ArquivoFormatoXML) << o << " " << v.valor;
            EXPECT_EQ(direto.ListaDeAlertas, todo.ListaDeAlertas) << o << " " << v.valor;
        }
        for (const Texto &t : textos) {
            TGerador todo, direto;
            opcoes[o](todo);
            opcoes[o](direto);
            const QString valor = QString::fromUtf8(t.valor);
            const QString atributo = QString::fromUtf8(t.atributo);
            // The last two arguments pass the parse flag and an attribute text for the opening
            // tag.
            todo.wCampo(tcStr, u"X02", u"xT", t.min, t.max, t.occ, valor, u"Texto", t.parse, atributo);
            if (!direto.wCampoTextoDireto(u"xT", t.min, t.max, t.occ, valor, t.parse, atributo)) {
                EXPECT_TRUE(direto.ArquivoFormatoXML.isEmpty());
                direto.wCampo(tcStr, u"X02", u"xT", t.min, t.max, t.occ, valor, u"Texto", t.parse, atributo);
            }
            EXPECT_EQ(direto.ArquivoFormatoXML, todo.ArquivoFormatoXML) << o << " " << t.valor;
            EXPECT_EQ(direto.ListaDeAlertas, todo.ListaDeAlertas) << o << " " << t.valor;
        }
    }
}
