// A scanner reads two codes back to back while the receipt printer pauses between lines: the
// second code arrives while the first item's step runs. It waits its turn and is registered
// after the first, never re-entering the step and never lost. Nor is a code the scanner types
// while the sale's opening asks for the salesperson.
#include "../fixture_venda.h"
#include "teclado_sistema.h"

#include "sale/closing/montagemfechamento.h"
#include "sale/ui/tfrmvendedor.h"

#include "devices/printer/camadaimpressao.h"
#include "devices/printer/timpressao.h"
#include "platform/ui/inputlock.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <gtest/gtest.h>

using namespace corvane::sale;
using corvane::sale::teste::comoModal;
using corvane::sale::teste::FixtureVenda;
using corvane::sale::teste::TecladoSistema;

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
    TfrmVenda tela(nullptr, f.ambiente, f.db);
    tela.sessao().setEspera([&f](int ms) { f.esperas << ms; });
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

// From "CAIXA LIVRE" on a terminal that asks for the salesperson (IDENTIFICA_VENDEDOR 0, as the
// demo's), 200 codes as fast as the keyboard queue takes them: the first opens the sale and its
// salesperson window, the other 199 are typed into that window. The cashier then types the
// salesperson (12, Enter, Enter). Every code is registered, in the order scanned, and the window
// got only what the cashier typed.
TEST(LeituraSeguida, DuzentosCodigosPelaJanelaDoVendedorEntramTodosEmOrdem)
{
    FixtureVenda f;
    f.exec(QStringLiteral("INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000012', 'CARLOS')"));
    f.exec(QStringLiteral("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0 WHERE COD_CAIXA = 1"));
    f.ambiente.CaixaAberto = true;
    f.compoe();
    struct Desfaz
    {
        ~Desfaz()
        {
            janelasVenda().limpa();
            instalaMontagemFechamento(nullptr);
        }
    } desfaz;
    TfrmVenda tela(nullptr, f.ambiente, f.db);
    tela.sessao().setEspera([](int) {});
    tela.sessao().setBalanca(nullptr);
    tela.show();
    tela.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), tela.ed_barra());
    corvane::devices::CriaImpressora()->setPausaLinha(1);

    const QString codigos[] = {QStringLiteral("7891000100202"), QStringLiteral("7891000100509"),
                               QStringLiteral("7891000101308"), QStringLiteral("7891000100103")};
    const int produtos[] = {FixtureVenda::Feijao, FixtureVenda::Agua, FixtureVenda::Biscoito, FixtureVenda::Arroz};
    constexpr int Codigos = 200;
    TecladoSistema teclado;
    int janelasVendedor = 0;
    QStringList textosVendedor;
    f.dialogos.setDefaultFormHandler([&](QDialog &form) {
        auto *janela = qobject_cast<TfrmVendedor *>(&form);
        if (!janela)
            return int(QDialog::Rejected);
        ++janelasVendedor;
        QObject::connect(janela->edtVendedor(), &QLineEdit::textChanged,
                         [&](const QString &t) { textosVendedor << t; });
        // The scanner goes on while the window is up; the cashier types after it.
        return comoModal(form, [&] {
            for (int n = 1; n < Codigos; ++n)
                teclado.escaneia(codigos[n % 4]);
            teclado.digita(QStringLiteral("12\r\r"));
        });
    });

    teclado.escaneia(codigos[0]);
    QAbstractItemModel *modelo = tela.grid()->model();
    QElapsedTimer limite;
    limite.start();
    while ((teclado.naFila() > 0 || tela.sessao().QtdeItens < Codigos) && limite.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    corvane::devices::CriaImpressora()->setPausaLinha(0);

    EXPECT_EQ(janelasVendedor, 1);
    EXPECT_EQ(tela.sessao().CodVendedor, 12);
    EXPECT_EQ(tela.lbvendedor()->text(), QStringLiteral("Vendedor: CARLOS"));
    // Only the cashier's keys reached the salesperson's search.
    EXPECT_EQ(textosVendedor, (QStringList{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("CARLOS")}));
    EXPECT_EQ(teclado.perdidas(), 0);
    // The 199 codes after the first were typed into the salesperson window, and it kept none.
    EXPECT_GE(teclado.janelas().count(QStringLiteral("corvane::sale::TfrmVendedor")), 199 * 14);
    EXPECT_EQ(modelo->rowCount(), Codigos) << tela.sessao().mensagem().toStdString();
    f.db.transaction();
    QSqlQuery q(f.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ITEM, COD_PRODUTO FROM CUPOM_ITEM_TEMP ORDER BY ITEM")));
    int n = 0;
    while (q.next()) {
        EXPECT_EQ(q.value(0).toInt(), n + 1);
        EXPECT_EQ(q.value(1).toInt(), produtos[n % 4]) << "item " << n + 1;
        ++n;
    }
    q.finish();
    f.db.commit();
    EXPECT_EQ(n, Codigos);
}
