// The sale screen driven by key events (offscreen).
#include "fixture_venda.h"

#include "sale/modelosvenda.h"
#include "sale/tfrmvenda.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <gtest/gtest.h>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

namespace {

// Sends the press and then the release straight to the widget and returns after both are handled,
// so each key's effect is visible on the next line; the text argument is what an edit inserts,
// while the key code is what shortcuts and key handlers match.
void tecla(QWidget *alvo, int key, Qt::KeyboardModifiers mod = Qt::NoModifier, const QString &texto = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mod, texto);
    QApplication::sendEvent(alvo, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mod, texto);
    QApplication::sendEvent(alvo, &release);
}

void digita(QWidget *alvo, const QString &texto)
{
    // A digit becomes Qt::Key_0 plus its value and any other character its uppercase code with the
    // character as text: "3*5" sends Key_3 "3", the key code of '*' with text "*", then Key_5 "5".
    for (const QChar c : texto)
        tecla(alvo, c.isDigit() ? Qt::Key_0 + c.digitValue() : int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
}

// An offscreen sale screen on the fixture's database: waits are recorded in f.esperas instead of
// blocking, the clock is the fixture's fixed time, and no scale is attached.
struct Tela
{
    FixtureVenda f;
    // Declared after f so that f, and with it f.db, is built before the screen that receives it.
    TfrmVenda tela{nullptr, f.db};
    Tela()
    {
        tela.sessao().setEspera([this](int ms) { f.esperas << ms; });
        tela.sessao().setRelogio([] { return FixtureVenda::agora(); });
        tela.sessao().setBalanca(nullptr);
        // Shown and given one event pass before any key is sent, so the screen is visible when the
        // first key arrives.
        tela.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST(TfrmVenda, TresCodigosDigitadosViramTresLinhas)
{
    Tela t;
    QLineEdit *barra = t.tela.ed_barra();
    for (const QString &codigo : {QStringLiteral("2"), QStringLiteral("7891000100103"), QStringLiteral("3*5")}) {
        digita(barra, codigo);
        tecla(barra, Qt::Key_Return);
        // An accepted code empties the field; a refused one stays, as the next test checks.
        EXPECT_TRUE(barra->text().isEmpty()) << codigo.toStdString();
    }
    QAbstractItemModel *modelo = t.tela.grid()->model();
    ASSERT_EQ(modelo->rowCount(), 3);
    EXPECT_TRUE(modelo->index(0, ModeloGridVenda::Texto).data().toString().startsWith(
        QStringLiteral("0001 000002 FEIJAO CARIOCA")));
    // "3*5" is the third line, its quantity read as 3.
    EXPECT_EQ(modelo->index(2, ModeloGridVenda::Qtde).data().toDouble(), 3.0);
    EXPECT_EQ(modelo->index(2, ModeloGridVenda::Tipo).data().toInt(), 1);
    EXPECT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 40,39"));
    EXPECT_EQ(t.tela.lb_item()->text(), QStringLiteral("003"));
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("AGUA D'AGUA MINERAL"));
    EXPECT_EQ(t.tela.grid()->currentIndex().row(), 2);
    EXPECT_EQ(t.tela.grid_topo()->model()->rowCount(), 5);
    // Each accepted line is also a row of CUPOM_ITEM_TEMP.
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 3);
}

TEST(TfrmVenda, CodigoRecusadoFicaNoCampoEmVermelho)
{
    Tela t;
    digita(t.tela.ed_barra(), QStringLiteral("ZZZZ"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("PRODUTO NÃO ENCONTRADO!"));
    EXPECT_TRUE(t.tela.lb_produto()->styleSheet().contains(QStringLiteral("#ff0000")));
    EXPECT_EQ(t.tela.ed_barra()->text(), QStringLiteral("ZZZZ"));
    // Keys other than digits, letters, "*", "," and the blank are refused.
    tecla(t.tela.ed_barra(), Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_EQ(t.tela.ed_barra()->text(), QStringLiteral("ZZZZ"));
}

TEST(TfrmVenda, TeclasDoMapaChegamAoPontoDeJanelasAntesDoCampo)
{
    Tela t;
    QList<Comando> chegaram;
    // Handlers are registered on janelasVenda() and capture chegaram by reference, so they record
    // which commands reached them, in order.
    janelasVenda().registraComando(Comando::Comandas, [&](TfrmVenda &) { chegaram << Comando::Comandas; });
    janelasVenda().registraComando(Comando::FecharCupom, [&](TfrmVenda &) { chegaram << Comando::FecharCupom; });
    // Ctrl+C in the code field is the comandas command, not a copy.
    tecla(t.tela.ed_barra(), Qt::Key_C, Qt::ControlModifier);
    tecla(t.tela.ed_barra(), Qt::Key_F3);
    EXPECT_EQ(chegaram, (QList<Comando>{Comando::Comandas, Comando::FecharCupom}));

    // F8 with a coupon open is refused with its message.
    digita(t.tela.ed_barra(), QStringLiteral("2"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    tecla(t.tela.ed_barra(), Qt::Key_F8);
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("DOCUMENTO SENDO EMITIDO!"));
}

TEST(TfrmVenda, FecharComCupomAbertoERecusado)
{
    Tela t;
    digita(t.tela.ed_barra(), QStringLiteral("2"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    // With a line entered the close is refused: close() returns false and the window stays shown.
    EXPECT_FALSE(t.tela.close());
    EXPECT_TRUE(t.tela.isVisible());
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("CUPOM ABERTO!"));
}

TEST(TfrmVenda, ModuloNaoEConsultadoNoMeioDeUmPasso)
{
    Tela t;
    int consultas = 0;
    janelasVenda().consultaModulo = [&](TfrmVenda &) { ++consultas; };
    // A refusal's wait runs inside the entry step: the module's tick then is skipped.
    t.f.exec(QStringLiteral("UPDATE PARAMETROS SET LIMITE_PRECO = 1 WHERE COD_CAIXA = 1"));
    // With LIMITE_PRECO at 1 the entry is refused and waits; that wait now fires the module tick
    // from inside the step, where the query must be skipped.
    t.tela.sessao().setEspera([&](int) { t.tela.tmrModuloTimer(); });
    digita(t.tela.ed_barra(), QStringLiteral("2"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    EXPECT_EQ(consultas, 0);
    // Called outside any step, the same tick queries the module once.
    t.tela.tmrModuloTimer();
    EXPECT_EQ(consultas, 1);
}
