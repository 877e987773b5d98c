// The sale screen's supervisor password panel guarding item cancellation and item discount,
// on a real local database holding a supervisor (level 4) and an operator (level 1), through
// the screen's keys.
#include "app/ambienteprograma.h"
#include "sale/fixture_venda.h"
#include "programa_venda.h"

#include "devices/display/displaycliente.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;
using corvane::sale::teste::ProgramaTeste;

namespace {

// Records what the sale screen sends to the pole display: each line feed as "LF", each carriage
// return as "CR", each string as its Latin-1 text, and nothing for open, close or form feed. A
// test can then compare the exact sequence.
struct DisplayGravado : corvane::devices::DisplayPoste
{
    QStringList chamadas;
    void OpenTec44() override {}
    void CloseTec44() override {}
    void FormFeed() override {}
    void LineFeed() override { chamadas << "LF"; }
    void CarRet() override { chamadas << "CR"; }
    void DispStr(const QByteArray &buffer) override { chamadas << QString::fromLatin1(buffer); }
};

// A sale with feijão 8,49 + arroz 25,90 + 3 águas a 2,00 = 40,39, and the data module on the
// same local database (the password check is the data module's).
struct Tela
{
    // Declared first, so it is made before the fixture and destroyed after it. Its constructor
    // resets the program's values before the fixture takes them, and its destructor resets them
    // again once the screen, the module and the fixture are gone.
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    std::unique_ptr<corvane::app::Tfrmmodulo> modulo;
    std::unique_ptr<TfrmVenda> tela;
    // Every text the session puts on its message line, in order, so the refusal tests can compare
    // both the refusal and the prompt that follows it.
    QStringList mensagens;

    Tela()
    {
        // The supervisor row is code 7 with password 1234 and the operator row is code 8 with
        // password 5555; the tests type these passwords and expect CodGerente to become 7.
        f.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (7, 'GERENTE', '1234', '4')"));
        f.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (8, 'OPERADOR', '5555', '1')"));
        const QString nome = QString::fromLatin1(corvane::app::Tfrmmodulo::NomeConexao);
        // The data module checks passwords on its own named connection. A clone of the fixture's
        // database under that name sees the same local data, including the two rows just inserted.
        QSqlDatabase conexao = QSqlDatabase::cloneDatabase(f.db, nome);
        EXPECT_TRUE(conexao.open());
        modulo = std::make_unique<corvane::app::Tfrmmodulo>();
        // Published through the global pointer so the screen reaches this module; the destructor
        // clears the pointer before it frees the module.
        corvane::app::frmmodulo = modulo.get();
        tela = std::make_unique<TfrmVenda>(nullptr, programa.ambiente(), f.db);
        // Waits are recorded rather than slept, so a refusal's 1500 ms pause shows up in f.esperas
        // without slowing the test.
        tela->sessao().setEspera([this](int ms) { f.esperas << ms; });
        tela->sessao().setBalanca(nullptr);
        QObject::connect(&tela->sessao(), &SessaoVenda::mensagemMudou,
                         [this](const QString &t, CorMensagem) { mensagens << t; });
        tela->show();
        QApplication::processEvents();
        // Product 2 is feijão at 8,49, the barcode is arroz at 25,90, and "3*5" is three águas at
        // 2,00 each (6,00). The total is 40,39 over three grid rows.
        for (const QString &codigo : {QStringLiteral("2"), QStringLiteral("7891000100103"), QStringLiteral("3*5")}) {
            digita(tela->ed_barra(), codigo);
            tecla(tela->ed_barra(), Qt::Key_Return);
        }
    }
    ~Tela()
    {
        // Teardown runs in order: the screen, the global pointer, then the module. The display
        // hooks go back to none and state 0, and the named connection is removed last, after the
        // module that used it.
        tela.reset();
        corvane::app::frmmodulo = nullptr;
        modulo.reset();
        corvane::devices::setDisplayPoste(nullptr);
        corvane::devices::setEstadoDisplay(0);
        QSqlDatabase::removeDatabase(QString::fromLatin1(corvane::app::Tfrmmodulo::NomeConexao));
    }
    // F5, the number, Enter, "SIM".
    void cancelaItem(const QString &numero)
    {
        // F5 opens the cancellation panel. Its field is cleared before typing so that only the
        // given item number is read.
        tecla(tela->ed_barra(), Qt::Key_F5);
        tela->ed_cancelar_item()->clear();
        digita(tela->ed_cancelar_item(), numero);
        tecla(tela->ed_cancelar_item(), Qt::Key_Return);
        // The confirmation is answered with Enter on the "SIM" button. With AutorizaCanItem set,
        // this brings up the password panel instead of cancelling.
        tecla(tela->bt_cancelar_item_sim(), Qt::Key_Return);
    }
    void senha(const QString &texto)
    {
        digita(tela->ed_senha(), texto);
        tecla(tela->ed_senha(), Qt::Key_Return);
    }
    // A cancellation adds a row to the grid rather than removing one, so three items become four
    // rows after one cancel.
    int linhas() { return tela->grid()->model()->rowCount(); }
};

} // namespace

TEST(SenhaSupervisorTela, CancelarItemRecusaOperadorEAceitaSupervisor)
{
    Tela t;
    corvane::app::Globais &g = corvane::app::globais();
    // AutorizaCanItem makes cancellation ask for a password. CodGerente starts at 0 so that the
    // supervisor's code 7 can be seen being written.
    g.AutorizaCanItem = true;
    g.CodGerente = 0;
    bool fechou = false;
    // Registered after the Tela is built because the fixture clears the registry when it starts.
    // In these tests F3 reaches FecharCupom through this registration.
    janelasVenda().registraComando(Comando::FecharCupom, [&](TfrmVenda &) { fechou = true; });

    t.cancelaItem(QStringLiteral("3"));
    ASSERT_TRUE(t.tela->pn_senha_cancelar()->isVisible());
    EXPECT_FALSE(t.tela->pn_cancelar_item()->isVisible());
    EXPECT_EQ(t.tela->lb_cancelar()->text(), QStringLiteral("Cancelar Item"));
    EXPECT_TRUE(t.tela->ed_senha()->text().isEmpty());
    EXPECT_EQ(t.tela->ed_senha()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(t.tela->lb_produto()->text(), QStringLiteral("SENHA/CARTÃO DE CANCELAMENTO..."));
    EXPECT_FALSE(g.SaidaLiberada);
    // The popup menu's keys do not fire while the panel is up.
    tecla(t.tela->ed_senha(), Qt::Key_F3);
    EXPECT_FALSE(fechou);

    // An operator's password (level 1) and a wrong one are refused; the panel stays, emptied,
    // and says so until the next password is typed.
    auto *recusa = t.tela->pn_senha_cancelar()->findChild<QLabel *>(QStringLiteral("lb_senha_recusada"));
    ASSERT_NE(recusa, nullptr);
    EXPECT_FALSE(recusa->isVisible());
    // The empty string is refused the same way: Enter on an empty field counts as a wrong
    // password.
    for (const QString &errada : {QStringLiteral("5555"), QStringLiteral("9999"), QString()}) {
        t.mensagens.clear();
        t.f.esperas.clear();
        t.senha(errada);
        EXPECT_TRUE(t.tela->pn_senha_cancelar()->isVisible()) << errada.toStdString();
        EXPECT_TRUE(t.tela->ed_senha()->text().isEmpty());
        EXPECT_TRUE(recusa->isVisible());
        EXPECT_EQ(recusa->text(), QStringLiteral("NÃO AUTORIZADO!"));
        // Each refusal puts "NÃO AUTORIZADO!" on the message line, waits 1500 ms, and then
        // restores the prompt: two messages and one wait.
        EXPECT_EQ(t.mensagens, (QStringList{QStringLiteral("NÃO AUTORIZADO!"),
                                            QStringLiteral("SENHA/CARTÃO DE CANCELAMENTO...")}));
        EXPECT_EQ(t.f.esperas, QList<int>{1500});
        EXPECT_EQ(t.linhas(), 3);
        // A refused password writes nothing; the three item rows stay as they were.
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 3);
        EXPECT_EQ(g.CodGerente, 0);
        EXPECT_FALSE(g.SaidaLiberada);
    }

    // The supervisor's password cancels the item typed in the cancellation panel.
    digita(t.tela->ed_senha(), QStringLiteral("1"));
    // Typing any character hides the refusal label. The field is cleared afterwards so the
    // password read is only 1234.
    EXPECT_FALSE(recusa->isVisible());
    t.tela->ed_senha()->clear();
    t.senha(QStringLiteral("1234"));
    EXPECT_FALSE(t.tela->pn_senha_cancelar()->isVisible());
    EXPECT_TRUE(g.SaidaLiberada);
    EXPECT_EQ(g.CodGerente, 7);
    // Item 3 is the three águas: 40,39 − 6,00 = 34,39, and the cancellation adds a fourth row.
    ASSERT_EQ(t.linhas(), 4);
    EXPECT_EQ(t.tela->lb_total()->text(), QStringLiteral("R$ 34,39"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE CANCELADO = 1 AND ITEM = 3")), 1);
    EXPECT_EQ(t.tela->lb_produto()->text(), QStringLiteral("INFORME O PRODUTO..."));
    // Once the panel has closed, F3 on the barcode field reaches the command again.
    tecla(t.tela->ed_barra(), Qt::Key_F3);
    EXPECT_TRUE(fechou);
}

TEST(SenhaSupervisorTela, EscDesisteSemCancelar)
{
    Tela t;
    corvane::app::globais().AutorizaCanItem = true;
    bool fechou = false;
    janelasVenda().registraComando(Comando::FecharCupom, [&](TfrmVenda &) { fechou = true; });

    t.cancelaItem(QStringLiteral("2"));
    ASSERT_TRUE(t.tela->pn_senha_cancelar()->isVisible());
    digita(t.tela->ed_senha(), QStringLiteral("12"));
    tecla(t.tela->ed_senha(), Qt::Key_Escape);
    // Esc closes both panels and releases exit without cancelling anything; the grid and table
    // keep three items.
    EXPECT_FALSE(t.tela->pn_senha_cancelar()->isVisible());
    EXPECT_FALSE(t.tela->pn_cancelar_item()->isVisible());
    EXPECT_TRUE(corvane::app::globais().SaidaLiberada);
    EXPECT_EQ(t.tela->lb_produto()->text(), QStringLiteral("INFORME O PRODUTO..."));
    EXPECT_EQ(t.linhas(), 3);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 3);

    // Opened again, the field is empty and the password still works once.
    t.cancelaItem(QStringLiteral("2"));
    // The "12" typed before Esc is gone when the panel opens again.
    EXPECT_TRUE(t.tela->ed_senha()->text().isEmpty());
    t.senha(QStringLiteral("1234"));
    EXPECT_EQ(t.linhas(), 4);
    tecla(t.tela->ed_barra(), Qt::Key_F3);
    EXPECT_TRUE(fechou);
}

TEST(SenhaSupervisorTela, DescontoAbrePainelDoItemDepoisDaSenha)
{
    Tela t;
    corvane::app::globais().AutorizaDescAcres = true;
    DisplayGravado display;
    corvane::devices::setDisplayPoste(&display);
    // Tela's destructor puts the display pointer and state back, so later tests do not send to
    // this local object.
    corvane::devices::setEstadoDisplay(1);

    // Ctrl+F5 asks for the manager's password before the item discount panel opens.
    tecla(t.tela->ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    ASSERT_TRUE(t.tela->pn_senha_cancelar()->isVisible());
    EXPECT_FALSE(t.tela->pn_desc_acres_item()->isVisible());
    EXPECT_EQ(t.tela->lb_cancelar()->text(), QStringLiteral("Desc/Acresc"));
    EXPECT_EQ(t.tela->lb_produto()->text(), QStringLiteral("SENHA/CARTÃO GERENTE..."));

    // The pole display starts a line and shows a star per character, a backspace as itself;
    // the on-screen keys type into the field.
    display.chamadas.clear();
    digita(t.tela->ed_senha(), QStringLiteral("19"));
    // Backspace is sent carrying its text "\b", which the display receives as itself.
    tecla(t.tela->ed_senha(), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // The two typed digits show as two stars, followed by the backspace; the calls made when the
    // panel opened were cleared before typing.
    EXPECT_EQ(display.chamadas, (QStringList{"*", "*", "\b"}));
    EXPECT_EQ(t.tela->ed_senha()->text(), QStringLiteral("1"));
    // The on-screen digit buttons append to the field, and bt_enter submits it as Enter does.
    for (const char *b : {"bt_2", "bt_3", "bt_4"})
        t.tela->pn_senha_cancelar()->findChild<QPushButton *>(QLatin1String(b))->click();
    EXPECT_EQ(t.tela->ed_senha()->text(), QStringLiteral("1234"));
    t.tela->pn_senha_cancelar()->findChild<QPushButton *>(QStringLiteral("bt_enter"))->click();

    EXPECT_FALSE(t.tela->pn_senha_cancelar()->isVisible());
    ASSERT_TRUE(t.tela->pn_desc_acres_item()->isVisible());
    EXPECT_EQ(t.tela->lb_desc_acres_item()->text(), QStringLiteral("Número do Item:"));
    EXPECT_EQ(t.tela->ed_desc_acres_item()->text(), QStringLiteral("0"));
    EXPECT_FALSE(t.tela->pn_desc_acres_item_botoes()->isVisible());
    EXPECT_EQ(t.tela->lb_produto()->text(), QStringLiteral("DESCONTO EM ITEM..."));

    // The discount goes on from there.
    for (const QString &passo : {QStringLiteral("2"), QStringLiteral("5")}) {
        // Each step replaces the field's text: first item 2 (arroz), then a 5,00 discount. 40,39 −
        // 5,00 = 35,39, shown with four grid rows.
        t.tela->ed_desc_acres_item()->clear();
        digita(t.tela->ed_desc_acres_item(), passo);
        tecla(t.tela->ed_desc_acres_item(), Qt::Key_Return);
    }
    tecla(t.tela->bt_desc_acres_item_sim(), Qt::Key_Return);
    EXPECT_EQ(t.linhas(), 4);
    EXPECT_EQ(t.tela->lb_total()->text(), QStringLiteral("R$ 35,39"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE VALOR_DESCONTO > 0")), 1);
}

TEST(SenhaSupervisorTela, DescontoRecusadoOuSemItensNaoAbreOPainel)
{
    Tela t;
    corvane::app::globais().AutorizaDescAcres = true;
    tecla(t.tela->ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    // The operator's password leaves the password panel up and does not open the discount panel.
    t.senha(QStringLiteral("5555"));
    EXPECT_TRUE(t.tela->pn_senha_cancelar()->isVisible());
    EXPECT_FALSE(t.tela->pn_desc_acres_item()->isVisible());
    tecla(t.tela->ed_senha(), Qt::Key_Escape);
    EXPECT_FALSE(t.tela->pn_senha_cancelar()->isVisible());
    EXPECT_FALSE(t.tela->pn_desc_acres_item()->isVisible());

    // With no active item nobody is asked.
    for (const QString &item : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
        ASSERT_TRUE(t.tela->sessao().Cancela_Item(item));
    tecla(t.tela->ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_FALSE(t.tela->pn_senha_cancelar()->isVisible());
    EXPECT_EQ(t.tela->lb_produto()->text(), QStringLiteral("NÃO EXISTEM ITENS LANÇADOS!"));
}

TEST(SenhaSupervisorTela, FocoVoltaAoCampoEnquantoOPainelEstaAberto)
{
    Tela t;
    corvane::app::globais().AutorizaCanItem = true;
    t.tela->activateWindow();
    // The window is made active so that the focus changes below take effect.
    QApplication::setActiveWindow(t.tela.get());
    t.cancelaItem(QStringLiteral("1"));
    ASSERT_TRUE(t.tela->pn_senha_cancelar()->isVisible());
    t.tela->ed_senha()->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // A click-style move to the barcode field while the panel is open is sent back to the password
    // field.
    t.tela->ed_barra()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), t.tela->ed_senha());
}

// Ctrl+G asks for a manager's password; given, the drawer's pulse goes through the printer layer
// to the drawer port (the model's bytes); a refused port is told on the message line.
TEST(SenhaSupervisorTela, CtrlGAbreAGavetaPelaCamadaDeImpressao)
{
    Tela t;
    corvane::app::Globais &g = corvane::app::globais();
    // iGaveta set to 1 turns the drawer on. The port is a file in the fixture's folder so the
    // bytes sent can be read back, and the printer model chooses those bytes.
    g.iGaveta = 1;
    g.PortaGaveta = t.f.pasta.path() + QStringLiteral("/gaveta.bin");
    t.f.exec(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_MODELO = 'EPSON' WHERE COD_CAIXA = 1"));

    tecla(t.tela->ed_barra(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(t.tela->pn_senha_cancelar()->isVisible());
    EXPECT_EQ(t.tela->lb_cancelar()->text(), QStringLiteral("Abrir Gaveta"));
    EXPECT_EQ(t.tela->lb_produto()->text(), QStringLiteral("SENHA/CARTÃO GERENTE..."));
    t.senha(QStringLiteral("1234"));
    EXPECT_FALSE(t.tela->pn_senha_cancelar()->isVisible());
    QFile gaveta(g.PortaGaveta);
    ASSERT_TRUE(gaveta.open(QIODevice::ReadOnly));
    EXPECT_EQ(gaveta.readAll(), QByteArray::fromHex("1b70000a64"));

    // A drawer port that cannot be written is reported.
    g.PortaGaveta = QStringLiteral("/dev/corvane_gaveta_inexistente/porta");
    tecla(t.tela->ed_barra(), Qt::Key_G, Qt::ControlModifier);
    t.senha(QStringLiteral("1234"));
    EXPECT_TRUE(t.tela->lb_produto()->text().startsWith(QStringLiteral("ERRO AO ABRIR A GAVETA!")));
    g.iGaveta = 0;
    g.PortaGaveta.clear();
}
