/*
 * Tests TLeitor, a text-based reader of XML notes. The whole text is loaded with setArquivo or
 * CarregarArquivo. rExtrai cuts one group out of it by nesting level, tag name and occurrence
 * number, and makes that group current. rCampo, rCampoDecimal, rCampoCNPJCPF and rAtributo read
 * from the current group; setGrupo sets that group directly. Because every read depends on the
 * last extraction, the tests check walking, jumping back and reloading as well as value
 * conversion. The last two tests feed TGerador output back through the reader to prove that text
 * survives a write and read round trip.
 */
#include "nfce/model/exceptions.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane::nfce;

namespace {

// One note covers several cases at once: an attribute in apostrophes, named and numeric character
// references, a CDATA section, a CPF instead of a CNPJ, and three det items whose vProd use a
// comma, a dot and a minus sign.
const QString kNote = QStringLiteral(
    "<?xml version=\"1.0\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
    "<infNFe versao=\"4.00\" Id='NFe35'>"
    "<ide><cUF>35</cUF><natOp>VENDA &amp; TROCA &#x20AC;</natOp><dhEmi>2024-03-09T07:05:03-03:00</dhEmi></ide>"
    "<emit><CPF>11144477735</CPF><xNome><![CDATA[A & B]]></xNome></emit>"
    "<det nItem=\"1\"><prod><cProd>123</cProd><vProd>1,50</vProd></prod></det>"
    "<det nItem=\"2\"><prod><cProd>456</cProd><vProd>2.75</vProd></prod></det>"
    "<det nItem=\"3\"><prod><cProd>789</cProd><vProd>-5</vProd></prod></det>"
    "<total><ICMSTot><vNF>9.25</vNF></ICMSTot></total>"
    "</infNFe></NFe>");

TEST(Leitor, ExtractsGroupsByLevelAndItem)
{
    TLeitor l;
    l.setArquivo(kNote);
    // Level 1 is used with no parent and the default occurrence 1. The found group becomes
    // current, and the attribute reads below rely on that.
    ASSERT_FALSE(l.rExtrai(1, QStringLiteral("infNFe")).isEmpty());
    EXPECT_EQ(l.rAtributo(QStringLiteral("versao")).toString(), QStringLiteral("4.00"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("Id")).toString(), QStringLiteral("NFe35")); // apostrophes
    // Asks for occurrence 3 of det at level 2 inside the current parent. The returned text
    // includes both the opening tag with its attributes and the closing tag.
    const QString third = l.rExtrai(2, QStringLiteral("det"), QString(), 3);
    EXPECT_TRUE(third.startsWith(QStringLiteral("<det nItem=\"3\">")));
    EXPECT_TRUE(third.endsWith(QStringLiteral("</det>")));
    EXPECT_EQ(l.rAtributo(QStringLiteral("nItem")).toString(), QStringLiteral("3"));
    // Asking past the last occurrence returns empty. As the next check shows, it also clears the
    // current group instead of leaving the third det in place.
    EXPECT_TRUE(l.rExtrai(2, QStringLiteral("det"), QString(), 4).isEmpty());
    EXPECT_TRUE(l.Grupo().isEmpty());

    // Walking forward, jumping back and switching parents all give what a fresh scan gives.
    for (int round = 0; round < 2; ++round) {
        // Each round restarts from infNFe so that level 2 searches inside it. The forward walk and
        // the later jump back to item 2 must give the same text as a fresh scan, whatever position
        // the previous search ended at.
        l.rExtrai(1, QStringLiteral("infNFe"));
        const char *codes[] = {"123", "456", "789"};
        for (int i = 1; i <= 3; ++i) {
            l.rExtrai(2, QStringLiteral("det"), QString(), i);
            l.rExtrai(3, QStringLiteral("prod"));
            EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("cProd")).toString(), QString::fromLatin1(codes[i - 1]));
        }
        l.rExtrai(2, QStringLiteral("det"), QString(), 2);
        l.rExtrai(3, QStringLiteral("prod"));
        EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("cProd")).toString(), QStringLiteral("456"));
    }
    TLeitor other;
    other.setArquivo(kNote);
    other.rExtrai(1, QStringLiteral("infNFe"));
    other.rExtrai(2, QStringLiteral("det"), QString(), 2);
    // Replacing the text after an extraction must forget anything found in kNote. Occurrence 2 of
    // det in the new text is "<det>y</det>".
    other.setArquivo(QStringLiteral("<a><det>x</det><det>y</det></a>"));
    other.rExtrai(1, QStringLiteral("a"));
    EXPECT_EQ(other.rExtrai(2, QStringLiteral("det"), QString(), 2), QStringLiteral("<det>y</det>"));
}

TEST(Leitor, OpeningTagFormsAndNamespaces)
{
    TLeitor l;
    l.setArquivo(QStringLiteral("<r><g a=\"1\">x</g><g>y</g></r>"));
    // Only the first group's closing tag bounds the search: "<g " is the form found there.
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("g")), QStringLiteral("<g a=\"1\">x</g>"));
    // Here the first closing tag belongs to the inner g. The result runs from the outer "<g>" up
    // to that tag and holds the inner opening tag as well, so nested tags with the same name are
    // not balanced.
    l.setArquivo(QStringLiteral("<r><g>y <g a=\"1\">x</g></r>"));
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("g")), QStringLiteral("<g>y <g a=\"1\">x</g>"));
    // Prefixed names are matched as plain text, colon included.
    l.setArquivo(QStringLiteral("<soap:Envelope><soap:Body>b</soap:Body></soap:Envelope>"));
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("soap:Body")), QStringLiteral("<soap:Body>b</soap:Body>"));
    // PosLast gives the 1-based position of the last match, or 0 when there is none. The last "a"
    // in "banana" is its sixth character.
    EXPECT_EQ(TLeitor::PosLast(QStringLiteral("a"), QStringLiteral("banana")), 6);
    EXPECT_EQ(TLeitor::PosLast(QStringLiteral("x"), QStringLiteral("banana")), 0);
}

TEST(Leitor, ReadsFieldsByType)
{
    TLeitor l;
    l.setArquivo(kNote);
    l.rExtrai(1, QStringLiteral("ide"));
    EXPECT_EQ(l.rCampo(tcInt, QStringLiteral("CUF")).toLongLong(), 35); // any letter case
    // tcStr resolves both named and numeric character references, while tcEsp returns the raw text
    // between the tags untouched.
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("natOp")).toString(), QStringLiteral("VENDA & TROCA €"));
    EXPECT_EQ(l.rCampo(tcEsp, QStringLiteral("natOp")).toString(), QStringLiteral("VENDA &amp; TROCA &#x20AC;"));
    // The -03:00 offset is not applied. The expected value is the same wall-clock time with the
    // default time spec.
    EXPECT_EQ(l.rCampo(tcDatHor, QStringLiteral("dhEmi")).toDateTime(),
              QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3)));
    // An absent date field gives an invalid QDateTime and an absent string gives an empty string;
    // neither case throws.
    EXPECT_FALSE(l.rCampo(tcDatHor, QStringLiteral("dSaiEnt")).toDateTime().isValid());
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("absent")).toString(), QString());
    // Converting "35" to a boolean throws EFiscalDFeException, so failed conversions are reported
    // by exception rather than by an empty value.
    EXPECT_THROW(l.rCampo(tcBoolStr, QStringLiteral("cUF")), EFiscalDFeException);

    l.rExtrai(1, QStringLiteral("emit"));
    // rCampoCNPJCPF returns whichever of CNPJ or CPF the current group holds; this group has only
    // a CPF.
    EXPECT_EQ(l.rCampoCNPJCPF(), QStringLiteral("11144477735"));
    // The CDATA markers are stripped and the bare "&" inside them is kept as is.
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("xNome")).toString(), QStringLiteral("A & B"));

    l.rExtrai(1, QStringLiteral("infNFe"));
    l.rExtrai(2, QStringLiteral("det"), QString(), 1);
    // tcDe2 accepts a comma as the decimal separator, so "1,50" reads as 1.5. rCampoDecimal keeps
    // four implied decimals, so 1.5 becomes raw 15000.
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, QStringLiteral("vProd")).toDouble(), 1.5);
    EXPECT_EQ(l.rCampoDecimal(QStringLiteral("vProd")).raw(), 15000);
    l.rExtrai(2, QStringLiteral("det"), QString(), 2);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, QStringLiteral("vProd")).toDouble(), 2.75);
    l.rExtrai(2, QStringLiteral("det"), QString(), 3);
    EXPECT_EQ(l.rCampo(tcInt, QStringLiteral("vProd")).toLongLong(), 5); // the minus is dropped

    // The third argument names a tag that ends the search. x comes before "<stop>" and is found; y
    // comes only after it and is not.
    l.setGrupo(QStringLiteral("<a><x>1</x><stop><y>2</y></stop></a>"));
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("x"), QStringLiteral("stop")).toString(), QStringLiteral("1"));
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("y"), QStringLiteral("stop")).toString(), QString());
    // A tag that carries attributes still matches a field name and yields its text, 7.
    l.setGrupo(QStringLiteral("<a><v u=\"1\">7</v></a>"));
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("v")).toString(), QStringLiteral("7"));

    // Each date type has its own text layout: ISO, day/month/year with time, compact digits, and
    // so on. Forms without a time come back at midnight.
    struct DateCase { TTipoCampo tipo; const char *text; QDateTime expected; };
    const DateCase dates[] = {
        {tcDat, "2024-03-09", QDateTime(QDate(2024, 3, 9), QTime(0, 0))},
        {tcDatHor, "09/03/2024 07:05:03", QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3))},
        {tcDatCFe, "20240309", QDateTime(QDate(2024, 3, 9), QTime(0, 0))},
        {tcDatVcto, "09/03/2024", QDateTime(QDate(2024, 3, 9), QTime(0, 0))},
        {tcDatHorCFe, "20240309070503", QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3))},
    };
    for (const DateCase &d : dates) {
        l.setGrupo(QStringLiteral("<d>%1</d>").arg(QString::fromLatin1(d.text)));
        EXPECT_EQ(l.rCampo(d.tipo, QStringLiteral("d")).toDateTime(), d.expected) << d.text;
    }
    l.setGrupo(QStringLiteral("<h>07:05:03</h><hc>070503</hc><bad>2024-13-09</bad>"));
    EXPECT_EQ(l.rCampo(tcHor, QStringLiteral("h")).toTime(), QTime(7, 5, 3));
    EXPECT_EQ(l.rCampo(tcHorCFe, QStringLiteral("hc")).toTime(), QTime(7, 5, 3));
    // Month 13 cannot be parsed, and that throws. An absent field, by contrast, returns an invalid
    // date.
    EXPECT_THROW(l.rCampo(tcDat, QStringLiteral("bad")), EFiscalDFeException);
}

TEST(Leitor, AttributesOfANamedTag)
{
    TLeitor l;
    // setGrupo alone, with no document loaded, is enough for attribute reads. The group here is
    // two unclosed opening tags.
    l.setGrupo(QStringLiteral("<a versao=\"1.00\"><b versao=\"4.00\" x = \"&amp;y\">"));
    // With no tag named, the first occurrence of the attribute in the group is used, which is the
    // one on a.
    EXPECT_EQ(l.rAtributo(QStringLiteral("versao")).toString(), QStringLiteral("1.00"));
    // The second argument restricts the search to the tag that starts with "<b".
    EXPECT_EQ(l.rAtributo(QStringLiteral("versao"), QStringLiteral("<b")).toString(), QStringLiteral("4.00"));
    // Spaces around the equals sign are accepted, and references in the value are resolved.
    EXPECT_EQ(l.rAtributo(QStringLiteral("x")).toString(), QStringLiteral("&y"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("absent")).toString(), QString());
    // A blank attribute name finds nothing; it does not match the spaces between attributes.
    EXPECT_EQ(l.rAtributo(QStringLiteral(" ")).toString(), QString());
}

TEST(Leitor, LoadsFilesAndStreams)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written with a UTF-8 byte order mark and bare LF line ends.
    file.write("\xEF\xBB\xBF<a>\n<b>P\xC3\xA3o</b>\n</a>");
    file.close();
    TLeitor l;
    EXPECT_TRUE(l.CarregarArquivo(path));
    // Loading from a path drops the byte order mark, decodes UTF-8 and turns every line end into
    // CRLF. A CRLF is also added after the last line.
    EXPECT_EQ(l.Arquivo(), QStringLiteral("<a>\r\n<b>Pão</b>\r\n</a>\r\n"));
    // A missing file throws instead of returning false.
    EXPECT_THROW(l.CarregarArquivo(dir.filePath(QStringLiteral("missing.xml"))), EFiscalDFeException);

    QByteArray bytes = QStringLiteral("<x>é</x>").toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // From an open QIODevice the text is taken as is: no CRLF is added, unlike the path load
    // above.
    EXPECT_TRUE(l.CarregarArquivo(&buffer));
    EXPECT_EQ(l.Arquivo(), QStringLiteral("<x>é</x>"));
}

TEST(Leitor, ReadsBackWhatTheWriterWrote)
{
    TGerador g;
    // Accents are kept so that "Pão" can be compared character for character on the way back.
    g.Opcoes.RetirarAcentos = false;
    g.wGrupo(QStringLiteral("lote"));
    for (int i = 1; i <= 50; ++i) {
        // The attribute is passed inside the group-name text, so the reader must find det even
        // when it is followed by attributes.
        g.wGrupo(QStringLiteral("det nItem=\"%1\"").arg(i));
        g.wCampo(tcStr, QStringLiteral("I04"), QStringLiteral("xProd"), 1, 120, 1,
                 QStringLiteral("Pão & \"queijo\" <%1>").arg(i));
        // i * 1.25 is written with two decimals. Item 3, for example, gives 3.75, which reads back
        // as raw 37500 because rCampoDecimal keeps four decimals.
        g.wCampo(tcDe2, QStringLiteral("I11"), QStringLiteral("vProd"), 1, 15, 1, i * 1.25);
        g.wGrupo(QStringLiteral("/det"));
    }
    g.wGrupo(QStringLiteral("/lote"));
    TLeitor l;
    l.setArquivo(g.ArquivoFormatoXML);
    l.rExtrai(1, QStringLiteral("lote"));
    for (int i = 1; i <= 50; ++i) {
        // Fifty items check that extraction by occurrence number stays right deep into a long
        // list.
        ASSERT_FALSE(l.rExtrai(2, QStringLiteral("det"), QString(), i).isEmpty()) << i;
        EXPECT_EQ(l.rAtributo(QStringLiteral("nItem")).toString(), QString::number(i));
        // The writer escapes &, quotes and angle brackets, and the reader must undo exactly that
        // much.
        EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("xProd")).toString(), QStringLiteral("Pão & \"queijo\" <%1>").arg(i));
        EXPECT_EQ(l.rCampoDecimal(QStringLiteral("vProd")).raw(), qint64(i) * 12500);
    }
}

TEST(Leitor, TypedReferencesReadBackAsTyped)
{
    // A text that itself looks like a reference is escaped once by the writer and must come back
    // exactly as typed: "&lt;" stays "&lt;", it never becomes "<".
    const QStringList typed = {QStringLiteral("5 &lt; 6"), QStringLiteral("R&amp;D"), QStringLiteral("&#39;x&#39;"),
                               QStringLiteral("&#x20AC; 10"), QStringLiteral("a&quot;b&gt;")};
    TGerador g;
    g.wGrupo(QStringLiteral("obs"));
    for (const QString &text : typed)
        g.wCampo(tcStr, QStringLiteral("Z01"), QStringLiteral("xTexto"), 1, 60, 1, text);
    g.wGrupo(QStringLiteral("/obs"));
    TLeitor l;
    l.setArquivo(g.ArquivoFormatoXML);
    for (int i = 0; i < typed.size(); ++i) {
        // xTexto is found at level 1 with no parent group, purely by its occurrence number.
        ASSERT_FALSE(l.rExtrai(1, QStringLiteral("xTexto"), QString(), i + 1).isEmpty()) << i;
        EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("xTexto")).toString(), typed[i]);
    }
    // Attribute values follow the same rule: one level of escaping is removed, so "&amp;lt;" reads
    // back as "&lt;".
    l.setGrupo(QStringLiteral("<a t=\"&amp;lt;b&amp;gt;\">"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("t")).toString(), QStringLiteral("&lt;b&gt;"));
}

} // namespace
