// A scanner reads two codes back to back while the receipt printer pauses between lines: the
// second code arrives while the first item's step runs. It waits its turn and is registered
// after the first, never re-entering the step and never lost.
#include "../fixture_venda.h"

#include "devices/printer/camadaimpressao.h"
#include "devices/printer/timpressao.h"
#include "platform/ui/inputlock.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <gtest/gtest.h>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

namespace {

// Puts a code and Enter in the event queue at once, as a scanner sends them.
void escaneia(QWidget *alvo, const QString &codigo)
{
    for (const QChar c : codigo) {
        const int key = Qt::Key_0 + c.digitValue();
        QApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    }
    QApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    QApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
}

} // namespace

TEST(LeituraSeguida, CemParesDeCodigosSemEsperaEntramTodosEmOrdem)
{
    FixtureVenda f;
    TfrmVenda tela(nullptr, f.db);
    tela.sessao().setEspera([&f](int ms) { f.esperas << ms; });
    tela.sessao().setRelogio([] { return FixtureVenda::agora(); });
    tela.sessao().setBalanca(nullptr);
    tela.show();
    QApplication::processEvents();
    // The printer's pause between lines is on: each printed line runs the event loop, as the
    // real printer step does, so the second code's keys are delivered in the middle of the
    // first item.
    corvane::devices::CriaImpressora()->setPausaLinha(3);

    const QString codigos[] = {QStringLiteral("7891000100202"), QStringLiteral("7891000100509")};
    const int produtos[] = {FixtureVenda::Feijao, FixtureVenda::Agua};
    constexpr int Pares = 100;
    QAbstractItemModel *modelo = tela.grid()->model();
    int reentradas = 0;
    QObject::connect(&tela.sessao(), &SessaoVenda::mensagemMudou, [&](const QString &texto, CorMensagem) {
        if (texto.contains(QStringLiteral("ERRO")))
            ++reentradas;
    });
    for (int par = 0; par < Pares; ++par) {
        escaneia(tela.ed_barra(), codigos[0]);
        escaneia(tela.ed_barra(), codigos[1]);
        QElapsedTimer limite;
        limite.start();
        while (modelo->rowCount() < 2 * (par + 1) && limite.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(modelo->rowCount(), 2 * (par + 1)) << "pair " << par << ": " << tela.sessao().mensagem().toStdString();
    }
    QApplication::processEvents();
    std::printf("back-to-back scans: %d pairs, %d items registered, %d refused\n", Pares, modelo->rowCount(),
                reentradas);
    EXPECT_EQ(reentradas, 0);
    EXPECT_TRUE(tela.ed_barra()->text().isEmpty());
    // Every item in the order scanned, in the grid and in CUPOM_ITEM_TEMP.
    f.db.transaction();
    QSqlQuery q(f.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ITEM, COD_PRODUTO FROM CUPOM_ITEM_TEMP ORDER BY ITEM")));
    int n = 0;
    while (q.next()) {
        EXPECT_EQ(q.value(0).toInt(), n + 1);
        EXPECT_EQ(q.value(1).toInt(), produtos[n % 2]) << "item " << n + 1;
        ++n;
    }
    q.finish();
    f.db.commit();
    EXPECT_EQ(n, 2 * Pares);
    corvane::devices::CriaImpressora()->setPausaLinha(0);
}
