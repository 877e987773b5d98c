// corvane_danfe_amostra: the DANFE NFC-e of a note file as the till prints it, for the pictures
// of scripts/screens.sh: the PDF (exported by the DANFE printer) and the preview window.
//
//   corvane_danfe_amostra <folder> <note.xml> <template.fr3>
//
// Writes <folder>/<key>-nfe.pdf and <folder>/danfe-previa.png (the preview window as shown).
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "nfce/model/nfe/nfe.h"
#include "report/preview.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The argument list includes the program's own path, so a size of four means the folder, the
    // note and the template were all given.
    if (args.size() < 4) {
        std::fprintf(stderr, "uso: corvane_danfe_amostra <pasta> <nota.xml> <modelo.fr3>\n");
        return 1;
    }
    QFile arquivo(args.at(2));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args.at(2)), qPrintable(arquivo.errorString()));
        return 1;
    }
    using namespace corvane;
    try {
        nfce::TFiscalNFe fiscal;
        nfce::TFiscalNFeDANFCEFR danfe;
        // The DANFE printer is linked to this fiscal component, and the note below is added to
        // that component's list.
        danfe.SetFiscalNFe(&fiscal);
        danfe.SetTipoDANFE(tiNFCe);
        danfe.Sistema = QStringLiteral("Corvane PDV");
        danfe.ImprimeNomeFantasia = true;
        danfe.MargemInferior = 0.8;
        danfe.MargemSuperior = 0.8;
        danfe.MargemEsquerda = 0.6;
        danfe.MargemDireita = 0.51;
        danfe.SetFastFile(args.at(3));
        nfce::TNFe &nota = fiscal.NotasFiscais().Add()->NFe();
        nota.SetXMLString(QString::fromUtf8(arquivo.readAll()));

        // The PDF goes into the folder, and ArquivoPDF() gives the file name chosen for it, which
        // is printed for the calling script.
        danfe.SetPathPDF(args.at(1));
        danfe.ImprimirDANFEPDF(&nota);
        std::printf("%s\n", qPrintable(danfe.ArquivoPDF()));

        danfe.MostraPreview = true;
        // With MostraPreview on, ImprimirDANFE passes its prepared report to Visualizar, which
        // shows the preview window and captures it.
        danfe.Driver().Visualizar = [&args](const report::PreparedReport &r) {
            report::PreviewWindow janela(r, [] {});
            janela.resize(420, 900);
            janela.show();
            janela.activateWindow();
            // qWait keeps the event loop running, so the window is shown and painted before the
            // capture.
            QTest::qWait(800);
            const QString png = args.at(1) + QStringLiteral("/danfe-previa.png");
            // grabWindow(0) takes the whole screen, and cropping it to frameGeometry keeps the
            // window with its frame.
            QGuiApplication::primaryScreen()->grabWindow(0).copy(janela.frameGeometry()).save(png);
            std::printf("%s\n", qPrintable(png));
        };
        danfe.ImprimirDANFE(&nota);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
