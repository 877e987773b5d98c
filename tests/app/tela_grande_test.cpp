// The program's windows on a 1920×1080 screen: shown through the dialog service they grow with
// the screen (drawn for 1366×768), the fixed-size updater and upgrade windows included, and stay
// inside it. The test program runs itself again on an offscreen screen of that size.
#include "platform/ui/janelas.h"
#include "app/updater/tfrmupdater.h"
#include "platform/ui/scripteddialogservice.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace corvane;
using namespace corvane::app;
using namespace corvane::ui;

namespace {

// The largest text of a window's labels, in pixels.
int maiorTexto(const QWidget &janela)
{
    int maior = 0;
    for (const QLabel *l : janela.findChildren<QLabel *>())
        maior = qMax(maior, QFontInfo(l->font()).pixelSize());
    return maior;
}

} // namespace

TEST(JanelasNaTelaGrande, CrescemComATela)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("tela.json"));
    QFile json(arquivo);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(R"({"screens": [{"name": "grande", "x": 0, "y": 0, "width": 1920, "height": 1080,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    json.close();
    QProcess filho;
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("offscreen:configfile=") + arquivo,
                 QStringLiteral("--gtest_filter=JanelasNaTelaGrande.DISABLED_*"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(filho.waitForFinished(120000));
    const QString saida = QString::fromLocal8Bit(filho.readAll());
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("[  PASSED  ] 1 test"))) << saida.toStdString();
}

// Run by the test above on the large screen only.
TEST(JanelasNaTelaGrande, DISABLED_NaTelaDe1920)
{
    QScreen *tela = QGuiApplication::primaryScreen();
    ASSERT_EQ(tela->geometry().size(), QSize(1920, 1080));
    const double escala = 1920.0 / 1366; // the smaller of the two ratios
    ui::ScriptedDialogService dialogos;
    ui::DialogService *anterior = ui::setDialogService(&dialogos);
    registrarAtualizador();
    for (const char *classe : {"TFrmUpdater", "TfrmAtualizaBanco"}) {
        SCOPED_TRACE(classe);
        // The window as drawn, never shown.
        std::unique_ptr<QDialog> projeto(Janelas::criar(QLatin1String(classe), nullptr));
        ASSERT_TRUE(projeto);
        QRect mostrada;
        int texto = 0;
        dialogos.queueForm([&](QDialog &form) {
            form.show();
            mostrada = form.frameGeometry();
            texto = maiorTexto(form);
            return int(QDialog::Rejected);
        });
        Janelas::abrirModal(QLatin1String(classe), nullptr);
        EXPECT_NEAR(mostrada.width(), projeto->width() * escala, 2);
        EXPECT_NEAR(mostrada.height(), projeto->height() * escala, 2);
        EXPECT_NEAR(texto, maiorTexto(*projeto) * escala, 2);
        EXPECT_TRUE(tela->availableGeometry().contains(mostrada));
        EXPECT_LE((mostrada.center() - tela->availableGeometry().center()).manhattanLength(), 3);
    }
    ui::setDialogService(anterior);
}
