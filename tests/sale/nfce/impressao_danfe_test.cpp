// The sale's DANFE print as the terminal's row sets it, over a real local database: the bytes
// reach the receipt printer's port file mapped in CFG/cfg.ini, once per copy, with the template
// TIPODANFENFCE chooses; the PDF lands in NFCE_PASTA_PDF named by the key and its QR code reads
// back as the note's text.
#include "sale/nfce/store/impressaodanfebanco.h"

#include "nfce/emission/danfe/danfe_support.h"
#include "platform/core/paths.h"
#include "support/test_database.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvane::sale::nfce {
namespace {

using namespace corvane::nfce;
using namespace corvane::nfce::teste;

// Returns the whole file, or an empty array when it cannot be opened, so a port file that was
// never written reads as no bytes and the cut count below comes out zero instead of failing.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ImpressaoDANFEVendaTerminal, PortFileCopiesTemplateAndPdfAsTheTerminalSays)
{
    test::TestProgramFolder pasta;
    QSqlDatabase db = pasta.local();
    // The program folder as the demo stages it: our templates and the receipt printer's file.
    ASSERT_TRUE(QDir().mkpath(pasta.path() + QStringLiteral("/Report")));
    ASSERT_TRUE(QDir().mkpath(pasta.path() + QStringLiteral("/CFG")));
    // Every .fr3 template is copied into the program folder's Report, because the chosen template
    // is expected under pasta/Report rather than where PastaModelos() points.
    for (const QString &f : QDir(PastaModelos()).entryList({QStringLiteral("*.fr3")}))
        ASSERT_TRUE(QFile::copy(PastaModelos() + f, pasta.path() + QStringLiteral("/Report/") + f));
    {
        // The braces close the QFile before the print runs, so cfg.ini is flushed to disk when it
        // is read; LPT1 maps to a path relative to the program folder, which is where porta
        // points.
        QFile cfg(pasta.path() + QStringLiteral("/CFG/cfg.ini"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write("[Portas]\r\nLPT1=Impressora/LPT1.txt\r\n");
    }
    const QString porta = pasta.path() + QStringLiteral("/Impressora/LPT1.txt");
    ASSERT_TRUE(QDir().mkpath(pasta.path() + QStringLiteral("/Impressora")));

    // In these cases TIPODANFENFCE with CONFERE_CASA_DECIMAL picks the template (0/0 gives
    // DANFeNFCe.fr3, 2/0 the 48 mm one, 1/1 DANFeNFCePosto.fr3), DANFE_COPIAS gives the paper
    // copies, NFCE_TIPO_DANFE 1 means not summarised, and NFCE_GERAR_PDF 0 expects a PDF while 1
    // expects none.
    struct Caso
    {
        const char *nome;
        int tipoDanfe, casaDecimal, copias, tipoImpressao, gerarPdf;
        const char *pastaPdf;
        const char *modelo; // the template chosen
        int cortes;         // copies on paper
        bool pdf;
    } casos[] = {
        {"80 mm, two copies and the PDF", 0, 0, 2, 1, 0, "NFCE\\PDF", "DANFeNFCe.fr3", 2, true},
        {"48 mm summary, no PDF", 2, 0, 1, 0, 1, "NFCE\\PDF", "DANFeNFCe 48mm.fr3", 1, false},
        {"three decimals, no copies, PDF", 1, 1, 0, 1, 0, "C:\\Corvanetek\\PDV\\PDF Vendas", "DANFeNFCePosto.fr3", 0,
         true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The table is emptied first so terminal 1 has exactly this case's row; the logo path
        // names a file that does not exist.
        pasta.exec(db, QStringLiteral("delete from PARAMETROS; insert into PARAMETROS (COD_CAIXA, TIPODANFENFCE, "
                                      "CONFERE_CASA_DECIMAL, CAMINHO_LOGO, DANFE_COPIAS, NFCE_TIPO_DANFE, "
                                      "NFCE_MOSTRAPREVIEW_DANFE, PERGUNTA_IMPRESSAO, NFCE_GERAR_PDF, NFCE_PASTA_PDF) "
                                      "values (1, %1, %2, 'C:\\Corvanetek\\PDV\\logo-nao-existe.png', %3, %4, 1, 1, "
                                      "%5, '%6')")
                               .arg(c.tipoDanfe)
                               .arg(c.casaDecimal)
                               .arg(c.copias)
                               .arg(c.tipoImpressao)
                               .arg(c.gerarPdf)
                               .arg(QString::fromLatin1(c.pastaPdf)));
        // Removing the previous case's output keeps the cut count to this case alone; with no
        // copies nothing need be written and lerArquivo yields empty bytes.
        QFile::remove(porta);

        ImpressoraDANFE impressora;
        impressora.danfe.Driver().Imprimir = nullptr; // the real port
        TNFe &nfe = impressora.fiscal.NotasFiscais().Add()->NFe();
        NotaDANFE(nfe, Situacao::Homologacao);
        nfe.pag.vTroco = Decimal4(); // the change shown on the sale screen prints
        ImpressaoDANFEVenda v = impressaoDANFEDoTerminal(db, 1);
        EXPECT_EQ(v.modelo, pasta.path() + QStringLiteral("/Report/") + QString::fromLatin1(c.modelo));
        EXPECT_EQ(v.resumido, c.tipoImpressao != 1);
        EXPECT_FALSE(v.mostraPreview);
        EXPECT_FALSE(v.perguntaImpressao);
        // Set after reading the row: LPT1 is the key looked up in cfg.ini's [Portas], and the 1.50
        // change must appear as "1,50" in the printed bytes.
        v.impressora = QStringLiteral("LPT1");
        v.troco = D("1.50");
        const QString pdf = ImprimirDANFEVenda(impressora.danfe, impressora.fiscal.NotasFiscais(), v);
        EXPECT_TRUE(impressora.danfe.Logo.isEmpty() || impressora.danfe.Logo != v.logo); // no such file

        const QByteArray bytes = lerArquivo(porta);
        // The three-byte sequence is counted once per paper copy, so two copies give 2 and zero
        // copies 0.
        EXPECT_EQ(bytes.count("\x1D\x56\x42"), c.cortes);
        // Text checks run only when paper was printed; "HOMOLOGA" comes from the note being made
        // with Situacao::Homologacao.
        if (c.cortes > 0) {
            EXPECT_TRUE(bytes.contains("HOMOLOGA")) << bytes.toStdString();
            EXPECT_TRUE(bytes.contains("1,50")); // the change
        }
        if (!c.pdf) {
            EXPECT_TRUE(pdf.isEmpty());
            continue;
        }
        const QString local = corvane::localPath(pdf);
        EXPECT_EQ(QFileInfo(local).fileName(), Chave(nfe) + QStringLiteral("-nfe.pdf"));
        EXPECT_EQ(QFileInfo(local).absolutePath(),
                  QFileInfo(corvane::localPath(QString::fromLatin1(c.pastaPdf))).absoluteFilePath());
        ASSERT_TRUE(QFile::exists(local)) << local.toStdString();
        QTemporaryDir imagens;
        // Renders only page 1 at 200 dpi into a single p.png inside the temporary folder, which
        // LerQrCode then decodes and compares with the note's expected QR text.
        Executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), QStringLiteral("-singlefile"), local,
                                              imagens.path() + QStringLiteral("/p")});
        EXPECT_EQ(LerQrCode(imagens.path() + QStringLiteral("/p.png")), QrCodeTeste());
    }
}

} // namespace
} // namespace corvane::sale::nfce
