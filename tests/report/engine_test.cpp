// The band-report engine: template reading, placeholders and conditions, layout in columns,
// visibility by name, pictures set at print time, the PDF's document information and the preview.
#include "core/money.h"
#include "report/escpos.h"
#include "report/output.h"
#include "report/preview.h"
#include "report/report.h"
#include "report/reporterror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::report {
namespace {

// Report template 20 columns wide. In the Itens row, the cells of width 3 and 8 leave 9 columns
// for the name cell, so "Leite integral 1L" is cut to "Leite int". [#] is the record number and
// ":2" asks for two decimals. "when" shows a line only when its field or variable is non-empty or
// equals the given value.
const char *kModelo = R"(<report name="Teste" columns="20" paper-mm="58" dots="384">
  <band name="Cabecalho">
    <text align="center" style="bold">[Loja.Nome]</text>
    <text name="Aviso" when="Loja.Aviso">Aviso: [Loja.Aviso]</text>
    <rule char="="/>
  </band>
  <band name="Itens" dataset="Itens">
    <row><cell width="3">[#]</cell><cell>[Itens.Nome]</cell><cell width="8" align="right">[Itens.Valor:2]</cell></row>
  </band>
  <band name="Oculta"><text>nunca</text></band>
  <band name="Rodape">
    <text when="Var">Var [Var]</text>
    <text when="Loja.Cidade=SAO PAULO">capital</text>
    <picture name="ImgQr" size-mm="20"/>
  </band>
</report>)";

// Holds one Loja record with Aviso left empty and two Itens records. The datasets are declared
// before report, which keeps pointers to them, so they are destroyed after it.
struct Dados
{
    DataSet loja{QStringLiteral("Loja")};
    DataSet itens{QStringLiteral("Itens")};
    Report report;
    Dados()
    {
        loja.defineFields({{QStringLiteral("Nome"), FieldType::Text, 30},
                           {QStringLiteral("Aviso"), FieldType::Text, 30},
                           {QStringLiteral("Cidade"), FieldType::Text, 30}});
        itens.defineFields({{QStringLiteral("Nome"), FieldType::Text, 30}, {QStringLiteral("Valor"), FieldType::Float, 0}});
        loja.append();
        loja.set(QStringLiteral("Nome"), QStringLiteral("Loja Teste"));
        loja.set(QStringLiteral("Cidade"), QStringLiteral("SAO PAULO"));
        for (const auto &[nome, valor] : {std::pair{"Pão", 1234.5}, std::pair{"Leite integral 1L", 4.0}}) {
            itens.append();
            itens.set(QStringLiteral("Nome"), QString::fromUtf8(nome));
            itens.set(QStringLiteral("Valor"), valor);
        }
        report.loadFromText(QString::fromUtf8(kModelo));
        report.enableDataSet(&loja);
        report.enableDataSet(&itens);
    }
    // Collects the text of the first page only, with each picture line shown as "[img]".
    QStringList linhas() const
    {
        QStringList r;
        for (const PreparedLine &l : report.prepared().pages.first().lines)
            r.append(l.kind == PreparedLine::Kind::Picture ? QStringLiteral("[img]") : l.text);
        return r;
    }
};

TEST(Relatorio, LaysBandsOutInColumnsWithRowsConditionsAndHiddenObjects)
{
    Dados d;
    // The band is hidden by name before prepare, so its "nunca" line never appears.
    d.report.setObjectVisible(QStringLiteral("Oculta"), false);
    QStringList chamados;
    // The callback receives each object's name and, for a picture, a Picture to fill. Here a 5x5
    // black image is supplied. "Aviso" is still reported even though its line is not printed,
    // because its field is empty.
    d.report.onBeforePrint = [&](const QString &nome, Picture *p) {
        chamados.append(nome);
        if (p) {
            p->image = QImage(5, 5, QImage::Format_RGB32);
            p->image.fill(Qt::black);
            p->modules = true;
        }
    };
    ASSERT_TRUE(d.report.prepare());
    // "Loja Teste" is 10 characters, so centring it in 20 columns leaves 5 blanks on each side.
    // The "Var" line is absent because no variable is set yet, and "capital" appears because
    // Cidade equals "SAO PAULO".
    EXPECT_EQ(d.linhas(), (QStringList{QStringLiteral("     Loja Teste     "), QStringLiteral("===================="),
                                       QStringLiteral("1  Pão      1.234,50"), QStringLiteral("2  Leite int    4,00"),
                                       QStringLiteral("capital             "), QStringLiteral("[img]")}));
    EXPECT_TRUE(d.report.prepared().pages.first().lines.first().bold);
    EXPECT_TRUE(chamados.contains(QStringLiteral("ImgQr")));
    EXPECT_TRUE(chamados.contains(QStringLiteral("Aviso")));

    // A variable and a non-empty field bring their lines; a second preparation can append.
    d.loja.set(QStringLiteral("Aviso"), QStringLiteral("texto longo que quebra em linhas"));
    // The variable's value is an expression, and the quoted 'S' prints as the plain text "Var S".
    d.report.setVariable(QStringLiteral("Var"), QStringLiteral("'S'"));
    // prepare(false) appends the second preparation as a new page instead of replacing the first.
    // The 39-character Aviso line wraps at 20 columns into "Aviso: texto longo" (18) and "que
    // quebra em linhas" (20).
    ASSERT_TRUE(d.report.prepare(false));
    ASSERT_EQ(d.report.prepared().pages.size(), 2);
    const QStringList segunda = [&] {
        QStringList r;
        for (const PreparedLine &l : d.report.prepared().pages.at(1).lines)
            r.append(l.text.trimmed());
        return r;
    }();
    EXPECT_TRUE(segunda.contains(QStringLiteral("Aviso: texto longo")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("que quebra em linhas")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("Var S")));
}

TEST(Relatorio, RefusesBadTemplatesAndUnknownFieldsWithAMessage)
{
    struct Caso
    {
        const char *modelo;
        const char *trecho;
    } casos[] = {
        {"<relatorio/>", "<report>"},
        {"<report><band><texto/></band></report>", "texto"},
        {"<report><band><row/></band></report>", "sem células"},
        {"<report columns=\"x\"/>", "columns"},
        {"<report><band><text align=\"meio\">a</text></band></report>", "meio"},
        {"<report><band><text>a</band></report>", "linha"},
        // Values beyond the page: refused when read, before any line is laid out.
        {"<report><band><space lines=\"100000000\"/></band></report>", "lines=\"100000000\""},
        {"<report columns=\"48\"><band><row><cell width=\"49\">a</cell></row></band></report>", "width=\"49\""},
        {"<report columns=\"48\"><band><row><cell width=\"30\">a</cell><cell width=\"30\">b</cell></row></band></report>",
         "somam 60"},
        {"<report><band><row><cell width=\"2000000000\">a</cell><cell width=\"2000000000\">b</cell></row></band></report>",
         "width=\"2000000000\""},
    };
    // Each malformed template must throw ReportError, and its message must contain the fragment in
    // trecho. A template that loads without error is recorded as a failure.
    for (const Caso &c : casos) {
        try {
            ReportTemplate::fromText(QString::fromUtf8(c.modelo));
            ADD_FAILURE() << c.modelo;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.trecho))) << e.message().toStdString();
        }
    }
    Dados d;
    // An unknown field loads without complaint and is refused only when prepare substitutes it.
    d.report.loadFromText(QStringLiteral("<report><band><text>[Loja.Inexistente]</text></band></report>"));
    try {
        d.report.prepare();
        ADD_FAILURE();
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("[Loja.Inexistente]")));
    }
    EXPECT_THROW(Report().prepare(), ReportError);
    EXPECT_THROW(ReportTemplate::fromFile(QStringLiteral("/nao/existe.fr3")), ReportError);

    // A template file that is refused is named in the message, with the line at fault.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("Espacos.fr3"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The space element sits on the file's third line, so the message must start with the file
    // path and ": " and mention "linha 3".
    f.write("<report>\n<band>\n<space lines=\"500\"/></band></report>");
    f.close();
    try {
        ReportTemplate::fromFile(arquivo);
        ADD_FAILURE();
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().startsWith(arquivo + QStringLiteral(": "))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("linha 3"))) << e.message().toStdString();
    }
    // Every template the program ships stays within its page.
    for (const QFileInfo &modelo : QDir(QStringLiteral(CORVANE_SOURCE_DIR "/report")).entryInfoList({QStringLiteral("*.fr3")}))
        EXPECT_NO_THROW(ReportTemplate::fromFile(modelo.absoluteFilePath())) << modelo.fileName().toStdString();
}

// Every shape of break and blank gives the lines it always gave: "\r\n", "\n\r" and a lone "\r"
// are one break each (the pairs taken left to right), blanks between words count as one, and an
// empty paragraph is an empty line.
TEST(Relatorio, WrapKeepsEveryShapeOfBreakAndBlank)
{
    // In "a\n\r\nb", the "\n\r" pair is one break and the following "\n" is another, which yields
    // "a", "" and "b". In "exact fit", "ab cd" fills all 5 columns, so "ef" starts a new line.
    const struct
    {
        const char *nome;
        QString texto;
        int largura;
        QStringList linhas;
    } casos[] = {
        {"empty", "", 5, {""}},
        {"blanks only", "   ", 5, {""}},
        {"CR LF then CR", "a\r\n\rb", 5, {"a", "b"}},
        {"LF then CR LF", "a\n\r\nb", 5, {"a", "", "b"}},
        {"LF CR", "a\n\rb", 5, {"a", "b"}},
        {"lone CR", "a\rb", 5, {"a", "b"}},
        {"trailing break", "x\n", 5, {"x", ""}},
        {"several blanks", "a  b   c", 10, {"a b c"}},
        {"exact fit", "ab cd ef", 5, {"ab cd", "ef"}},
        {"blank-led long word", "  abcdefgh ij", 4, {"abcd", "efgh", "ij"}},
        {"long word after a line", "ab cdefghij k", 4, {"ab", "cdef", "ghij", "k"}},
        {"address cut at a dot past its scheme", "ver http://a.b/cd", 10, {"ver", "http://a.", "b/cd"}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(wrapText(c.texto, c.largura), c.linhas) << c.nome;
}

TEST(Relatorio, WrapsAndFitsTexts)
{
    EXPECT_EQ(wrapText(QStringLiteral("um dois tres"), 7), (QStringList{QStringLiteral("um dois"), QStringLiteral("tres")}));
    EXPECT_EQ(wrapText(QStringLiteral("abcdefghij"), 4),
              (QStringList{QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}));
    EXPECT_EQ(wrapText(QStringLiteral("a\r\nb\rc"), 10),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A long field cut at the width: every piece once, nothing lost or repeated, and the word
    // after it joins the last piece's line.
    const QString longo = QString(1 << 20, QLatin1Char('x')) + QStringLiteral("yz fim");
    // The first word "ab" cannot share a line with the very long word. That word is (1<<20)+2
    // characters, cut into pieces of 48, which is 21846 pieces. The last piece holds 18 characters
    // (16 x's and "yz"), and " fim" fits after it within 48 columns.
    const QStringList pedacos = wrapText(QStringLiteral("ab ") + longo, 48);
    ASSERT_EQ(pedacos.size(), 1 + ((1 << 20) + 2 + 47) / 48);
    EXPECT_EQ(pedacos.first(), QStringLiteral("ab"));
    EXPECT_EQ(pedacos.mid(1).join(QString()), longo);
    EXPECT_EQ(pedacos.last(), QString(18, QLatin1Char('x')).chopped(2) + QStringLiteral("yz fim"));
    // Padding goes on the left for right alignment. An odd leftover puts the extra blank on the
    // right when centred. A text too long for right alignment keeps its rightmost characters.
    EXPECT_EQ(fitText(QStringLiteral("abc"), 6, Align::Right), QStringLiteral("   abc"));
    EXPECT_EQ(fitText(QStringLiteral("abc"), 6, Align::Center), QStringLiteral(" abc  "));
    EXPECT_EQ(fitText(QStringLiteral("abcdef"), 4, Align::Right), QStringLiteral("cdef"));

    // Not wrapped: a text laid out elsewhere (a card receipt) keeps its blanks and blank lines,
    // each line cut to the width.
    Report r;
    r.loadFromText(QStringLiteral("<report columns=\"12\"><band><text wrap=\"0\">[x]</text></band></report>"));
    // With wrap="0", the two inner blanks are kept. The empty line between "\r\n" and "\n" becomes
    // 12 blanks, and "R$  10,00 APROVADO" is cut to 12 columns.
    r.setVariable(QStringLiteral("x"), QStringLiteral("'  VIA  LOJA\r\n\nR$  10,00 APROVADO'"));
    ASSERT_TRUE(r.prepare());
    QStringList linhas;
    for (const PreparedLine &l : r.prepared().pages.first().lines)
        linhas << l.text;
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("  VIA  LOJA "), QStringLiteral("            "),
                                   QStringLiteral("R$  10,00 AP")}));
}

TEST(Relatorio, ReceiptBytesCarryCodePage850StylesAndCopies)
{
    PreparedReport r;
    PreparedPage p;
    PreparedLine l;
    l.text = QStringLiteral("Ação  ");
    l.bold = true;
    p.lines.append(l);
    r.pages.append(p);
    ReceiptOptions o;
    o.copies = 2;
    const QByteArray b = receiptBytes(r, o);
    // The single-copy block has an explicit length of 23 because it contains 0x00 bytes. The
    // line's two trailing blanks are dropped, and two copies are the same block repeated.
    const QByteArray uma = QByteArray("\x1B\x40\x1B\x74\x02\x1B\x21\x08" "A\x87\xC6o\n\x1B\x21\x00" "\x1B\x64\x04\x1D\x56\x42\x00", 23);
    EXPECT_EQ(b, uma + uma);
    // Characters code page 850 has a byte for are mapped to it. The en dash becomes '-', and the
    // euro sign, which has no byte there, becomes '?'.
    EXPECT_EQ(toCodePage850(QStringLiteral("ÁÉÍÓÚÇãõêº–€")), QByteArray("\xB5\x90\xD6\xE0\xE9\x80\xC6\xE4\x88\xA7-?"));
}

// Data is text only: a product or customer name or a card receipt line holding the drawer kick,
// a cut or a reset reaches the printer as blanks, and the job keeps only the template's commands.
TEST(Relatorio, ControlCharactersInDataNeverBecomePrinterCommands)
{
    PreparedReport r;
    PreparedPage p;
    PreparedLine l;
    // Every control character (0x1B, 0x00, 0x19, 0x1D, 0x10, 0x14, 0x7F) becomes one blank, and
    // printable letters stay. QChar 0xFA is mapped to its code page 850 byte, as any accented
    // letter would be.
    l.text = QStringLiteral("CAFE") + QChar(0x1B) + QStringLiteral("p") + QChar(0) + QChar(0x19) + QChar(0xFA)
             + QChar(0x1D) + QStringLiteral("VB") + QChar(0) + QChar(0x1B) + QStringLiteral("@") + QChar(0x10)
             + QChar(0x14) + QChar(0x7F) + QStringLiteral("X");
    p.lines.append(l);
    r.pages.append(p);
    ReceiptOptions o;
    // With no feed and no cut, the job ends right after the line's newline, so any command byte
    // beyond the header would have to come from the data.
    o.feedLines = 0;
    o.cut = false;
    EXPECT_EQ(receiptBytes(r, o), QByteArray("\x1B\x40\x1B\x74\x02" "CAFE p  \xA3 VB  @   X\n"));
}

TEST(Relatorio, PdfCarriesItsDocumentInformation)
{
    Dados d;
    d.report.prepare();
    QTemporaryDir pasta;
    const QString arquivo = pasta.path() + QStringLiteral("/saida.pdf");
    exportPdf(d.report.prepared(), arquivo, {QStringLiteral("Título"), QStringLiteral("Autor PDV"),
                                             QStringLiteral("Assunto"), QStringLiteral("chave, palavra")});
    QProcess p;
    // The external pdfinfo tool reads the document information back. The test waits up to 30 s for
    // it.
    p.start(QStringLiteral("pdfinfo"), {arquivo});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *esperado : {"Título", "Autor PDV", "Assunto", "chave, palavra", "Pages:           1"})
        EXPECT_TRUE(info.contains(QString::fromUtf8(esperado))) << esperado << "\n" << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("Qt "))); // the producer is ours
    // No file named after the output plus ".parcial" is left beside the finished PDF.
    EXPECT_FALSE(QFile::exists(arquivo + QStringLiteral(".parcial")));
    // A folder that cannot be written is told, never reported as done.
    EXPECT_THROW(exportPdf(d.report.prepared(), QStringLiteral("/proc/nao/pode.pdf"), {}), ReportError);
}

TEST(Relatorio, PreviewShowsThePagesAndPrintsThroughItsAction)
{
    Dados d;
    d.report.prepare();
    int impressoes = 0;
    // The print action is only counted, so Ctrl+P can be checked without a printer.
    PreviewWindow janela(d.report.prepared(), [&] { ++impressoes; });
    janela.show();
    const QImage tela = janela.grab().toImage();
    EXPECT_FALSE(tela.isNull());
    // Setting CORVANE_RELATORIO_AMOSTRAS to a folder saves the rendered preview there for
    // inspection.
    if (qEnvironmentVariableIsSet("CORVANE_RELATORIO_AMOSTRAS"))
        tela.save(qEnvironmentVariable("CORVANE_RELATORIO_AMOSTRAS") + QStringLiteral("/previa.png"));
    QKeyEvent ctrlP(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QCoreApplication::sendEvent(&janela, &ctrlP);
    EXPECT_EQ(impressoes, 1);
    const double antes = janela.zoom();
    QKeyEvent mais(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QCoreApplication::sendEvent(&janela, &mais);
    EXPECT_GT(janela.zoom(), antes);
}

// The screen shows amounts through the money module's formatter; a report shows the same table
// of amounts with the same texts, whatever the template's number format (ABNT rounding: a half
// goes to the even neighbour, 0,285 -> 0,28 and 12,345 -> 12,34).
TEST(Relatorio, AmountsReadTheSameAsOnTheScreen)
{
    // Under ABNT rounding a half goes to the even neighbour: 0.285 becomes 0,28 and 12.345 becomes
    // 12,34. Negative, zero and large values are included too.
    const double valores[] = {0.285, 12.345, 1.005, 2.675, 0.015, -0.285, 1234567.895, 0.0, 19.999, 1234.5};
    DataSet itens{QStringLiteral("Itens")};
    itens.defineFields({{QStringLiteral("Valor"), FieldType::Float, 0}});
    for (const double v : valores) {
        itens.append();
        itens.set(QStringLiteral("Valor"), v);
    }
    Report r;
    // Five 16-column cells fill the 80 columns. ":2", "#,##0.00", ",0.00" and no format at all
    // must all read like formataValor with 2 decimals, and "#,##0.000" like formataValor with 3.
    r.loadFromText(QStringLiteral(
        "<report columns=\"80\"><band dataset=\"Itens\"><row><cell width=\"16\">[Itens.Valor:2]</cell>"
        "<cell width=\"16\">[Itens.Valor:#,##0.00]</cell><cell width=\"16\">[Itens.Valor:,0.00]</cell>"
        "<cell width=\"16\">[Itens.Valor:#,##0.000]</cell><cell width=\"16\">[Itens.Valor]</cell></row></band></report>"));
    r.enableDataSet(&itens);
    ASSERT_TRUE(r.prepare());
    QStringList relatorio;
    for (const PreparedLine &l : r.prepared().pages.first().lines)
        relatorio << l.text.simplified();
    QStringList tela;
    for (const double v : valores) {
        const QString duas = core::formataValor(v, 2);
        tela << QStringList{duas, duas, duas, core::formataValor(v, 3), duas}.join(u' ');
    }
    EXPECT_EQ(relatorio, tela);
    EXPECT_EQ(tela[0], QStringLiteral("0,28 0,28 0,28 0,285 0,28"));
    EXPECT_EQ(tela[1], QStringLiteral("12,34 12,34 12,34 12,345 12,34"));
}

} // namespace
} // namespace corvane::report
