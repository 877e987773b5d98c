/*
 * Drives the operator login against a test database seeded with operators at several levels.
 * ValidaUsuario and GerenteLiberou are called directly; the keyboard form, the touch form and the
 * supervisor password form are driven by synthetic key presses and button clicks. The fixture
 * builds the database, opens the data module on it and publishes the module through frmmodulo
 * before any form exists, then tears everything down in reverse order. Message boxes go to a
 * ScriptedDialogService, whose recorded calls show whether a refusal was displayed. A recording
 * display checks what the supervisor form echoes.
 */
#include "devices/display/displaycliente.h"
#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "app/login.h"
#include "app/tecladonumerico.h"
#include "app/tfrmmodulo.h"
#include "app/tfrmsenha.h"
#include "app/tfrmsenha_supervisor.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/test_database.h"
#include "support/teclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::app;
using corvane::test::TestProgramFolder;
using corvane::ui::MessageIcon;
using corvane::ui::ScriptedDialogService;

namespace {

void enter(QWidget *alvo)
{
    // Sends Return together with its carriage-return text, as a real Enter key press carries both.
    tecla(alvo, Qt::Key_Return, QStringLiteral("\r"));
}

// A local database with the operators of the cases, and the data module on it.
class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reiniciaGlobais();
        m_folder = std::make_unique<TestProgramFolder>();
        // The test cases rely on these rows. Two level-1 operators have the codes 12 and 120, so
        // the code pattern 12% matches both. Two supervisors are at level 4, one with an
        // apostrophe in its password. One operator's level is the non-numeric X.
        m_folder->exec(m_folder->local(),
                       QStringLiteral(
                           "INSERT INTO PARAMETROS (COD_CAIXA, FORMAS_PGTO) VALUES (1, '1');"
                           "INSERT INTO CONFIG (CODIGO, PARNOM, FORMA_DINHEIRO) VALUES (0, NULL, 'DINHEIRO');"
                           "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (1, 'OPERADOR', '123', '1');"
                           "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (12, 'Maria', 'm12', '1');"
                           "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (2, 'GERENTE', '456', '4');"
                           "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (3, 'SUPER2', 'a''b', '4');"
                           "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (120, 'JOAO', 'j', '1');"
                           "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (7, 'ESTAGIO', 'e', 'X')"));
        m_dialogs = std::make_unique<ScriptedDialogService>();
        m_modulo = std::make_unique<Tfrmmodulo>();
        ASSERT_TRUE(m_modulo->DataModuleCreate());
        // Forms and lookups reach the data module through the global frmmodulo, so it is set
        // before any form is built.
        frmmodulo = m_modulo.get();
        // Drops any calls recorded while the module was opening, so each test counts only its own
        // dialogs.
        m_dialogs->clear();
    }
    void TearDown() override
    {
        // Cleared before the module is destroyed so nothing reaches a deleted object. The database
        // folder goes last, after everything that uses it.
        frmmodulo = nullptr;
        m_modulo.reset();
        m_dialogs.reset();
        m_folder.reset();
        reiniciaGlobais();
    }

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<Tfrmmodulo> m_modulo;
};

TEST_F(LoginTest, ValidaUsuarioByCodeThenByNameWithBoundTexts)
{
    struct Caso
    {
        const char *name;
        QString usuario, senha, modo;
        bool aceito;
        int codigo;        // CodUsuario afterwards (the previous value 99 when unchanged)
        QString nome;      // NomeUsuario afterwards
    };
    const QString modo = QStringLiteral("001");
    const QString antes = QStringLiteral("ANTERIOR");
    // Digits or a LIKE pattern are tried against the code, and other text against the upper-cased
    // name. The given text itself is not upper-cased, and % and _ act as wildcards. When a pattern
    // matches several operators, the password picks among them: 12% with j finds code 120. The
    // password must match exactly. An empty mode accepts without writing the operator. MARVOLT
    // accepts the password of a level-4 operator and leaves the operator unchanged. Quotes and SQL
    // in the texts stay plain text.
    const Caso casos[] = {
        {"by code", "12", "m12", modo, true, 12, "Maria"},
        {"by name (upper-cased column)", "MARIA", "m12", modo, true, 12, "Maria"},
        {"name text is not upper-cased", "maria", "m12", modo, false, 99, antes},
        {"name LIKE pattern with %", "MAR%", "m12", modo, true, 12, "Maria"},
        {"name LIKE pattern with _", "M_RIA", "m12", modo, true, 12, "Maria"},
        {"code LIKE pattern", "12%", "j", modo, true, 120, "JOAO"},
        {"any code", "%", "123", modo, true, 1, "OPERADOR"},
        {"wrong password", "12", "m13", modo, false, 99, antes},
        {"password is compared by equality", "12", "%", modo, false, 99, antes},
        {"SQL in the password is just text", "OPERADOR", "x' OR '1'='1", modo, false, 99, antes},
        {"other mode keeps the operator", "GERENTE", "456", "", true, 99, antes},
        {"special name with a supervisor's password", "MARVOLT", "456", modo, true, 99, antes},
        {"special name: an apostrophe in the password", "MARVOLT", "a'b", modo, true, 99, antes},
        {"special name: an operator's password", "MARVOLT", "123", modo, false, 99, antes},
        {"special name: a non-numeric level is no supervisor", "MARVOLT", "e", modo, false, 99, antes},
        {"the supervisor logs in by name", "SUPER2", "a'b", modo, true, 3, "SUPER2"},
        {"text wider than any column", QString(300, QLatin1Char('A')), "123", modo, false, 99, antes},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        // Sentinel values set before each case, so an operator left unchanged can be told apart
        // from one written back.
        globais().CodUsuario = 99;
        globais().NomeUsuario = antes;
        EXPECT_EQ(ValidaUsuario(caso.usuario, caso.senha, caso.modo), caso.aceito);
        EXPECT_EQ(globais().CodUsuario, caso.codigo);
        EXPECT_EQ(globais().NomeUsuario, caso.nome);
    }
}

TEST_F(LoginTest, GerenteLiberouByLevel)
{
    struct Caso
    {
        const char *name;
        QString senha, nivel;
        bool liberou;
        int codGerente;
    };
    // The password must belong to an operator at the requested level: the level-1 password passes
    // at level 1 but not at level 4. A match writes that operator's code into CodGerente, and a
    // refusal leaves the previous 77 in place.
    const Caso casos[] = {
        {"supervisor", "456", "4", true, 2},
        {"another supervisor, apostrophe", "a'b", "4", true, 3},
        {"operator's password at level 4", "123", "4", false, 77},
        {"operator's password at level 1", "123", "1", true, 1},
        {"empty password", "", "4", false, 77},
        {"SQL in the password", "' OR ''='", "4", false, 77},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        globais().CodGerente = 77;
        EXPECT_EQ(m_modulo->GerenteLiberou(caso.senha, caso.nivel), caso.liberou);
        EXPECT_EQ(globais().CodGerente, caso.codGerente);
    }
}

TEST_F(LoginTest, KeyboardFormKeys)
{
    globais().ModoLogin = QStringLiteral("001");
    Tfrmsenha form;
    form.show();
    QLineEdit *usuario = form.ed_codigo();
    QLineEdit *senha = form.ed_senha();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Corvane - Frente de Caixa"));
    // The form opens with the focus on the user field.
    EXPECT_EQ(form.focusWidget(), usuario);

    // Enter on an empty user field stays; Enter in the password with an empty user does nothing.
    enter(usuario);
    EXPECT_EQ(form.focusWidget(), usuario);
    digita(senha, QStringLiteral("m12"));
    enter(senha);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(m_dialogs->calls().isEmpty());
    senha->clear();

    // Only letters (as capitals), digits, blank and Backspace are typed.
    digita(usuario, QStringLiteral("ma%-.,/é_'ri1 "));
    EXPECT_EQ(usuario->text(), QStringLiteral("MARI1 "));
    // Ctrl+V, sent with and without its control-character text, adds nothing, so pasting cannot
    // put text into the field.
    tecla(usuario, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    tecla(usuario, Qt::Key_V, QString(), Qt::ControlModifier);
    EXPECT_EQ(usuario->text(), QStringLiteral("MARI1 "));
    // The two Backspaces remove the blank and the 1, which leaves MARI before the a is typed.
    tecla(usuario, Qt::Key_Backspace, QStringLiteral("\b"));
    tecla(usuario, Qt::Key_Backspace, QStringLiteral("\b"));
    digita(usuario, QStringLiteral("a"));
    EXPECT_EQ(usuario->text(), QStringLiteral("MARIA"));

    enter(usuario);
    // Enter with a user filled in moves the focus to the password field.
    EXPECT_EQ(form.focusWidget(), senha);
    // Enter with an empty password does nothing.
    enter(senha);
    EXPECT_TRUE(m_dialogs->calls().isEmpty());

    digita(senha, QStringLiteral("errada"));
    enter(senha);
    // A refused login shows exactly one error message, with the Erro caption and the error icon,
    // and keeps the form open.
    ASSERT_EQ(m_dialogs->messageTexts(), QStringList{QStringLiteral("Acesso não autorizado!")});
    EXPECT_EQ(m_dialogs->calls().at(0).caption, QStringLiteral("Erro"));
    EXPECT_EQ(m_dialogs->calls().at(0).icon, MessageIcon::Error);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(globais().LoginOk);
    // The refused password is gone: the next try is typed from scratch.
    EXPECT_TRUE(senha->text().isEmpty());

    digita(senha, QStringLiteral("m12"));
    enter(senha);
    // The accepted login sets LoginOk, closes the form as Accepted and writes code 12, found from
    // the name MARIA.
    EXPECT_TRUE(globais().LoginOk);
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(globais().CodUsuario, 12);

    // Esc gives up.
    Tfrmsenha outro;
    outro.show();
    // Esc works from the user field and rejects the form.
    tecla(outro.ed_codigo(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(outro.result(), int(QDialog::Rejected));
    EXPECT_FALSE(outro.isVisible());
}

TEST_F(LoginTest, TouchFormListAndKeypad)
{
    globais().ModoLogin = QStringLiteral("001");
    Tfrmsenha_touch form;
    form.show();
    QListWidget *lista = form.lv_usuarios();
    // The touch form starts on the list, which shows every operator in the same order the rows
    // were inserted, not by code or by name.
    EXPECT_EQ(form.focusWidget(), lista);
    QStringList nomes;
    for (int i = 0; i < lista->count(); ++i)
        nomes << lista->item(i)->text();
    EXPECT_EQ(nomes, QStringList({"OPERADOR", "Maria", "GERENTE", "SUPER2", "JOAO", "ESTAGIO"}));

    // Clicking a name copies it into the user field and moves the focus to the password field.
    emit lista->itemClicked(lista->item(0));
    EXPECT_EQ(form.ed_codigo()->text(), QStringLiteral("OPERADOR"));
    EXPECT_EQ(form.focusWidget(), form.ed_senha());

    auto botao = [&form](const char *nome) {
        auto *b = form.teclado()->findChild<QPushButton *>(QLatin1String(nome));
        EXPECT_NE(b, nullptr) << nome;
        // Keypad buttons never take the focus, so a click leaves the focus in the field the keypad
        // is typing into.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        return b;
    };
    // The clicks type 1, 2 and 9, erase the 9, then type 3, which leaves 123.
    for (const char *nome : {"bt_1", "bt_2", "bt_9", "bt_apagar", "bt_3"})
        botao(nome)->click();
    EXPECT_EQ(form.ed_senha()->text(), QStringLiteral("123"));
    EXPECT_EQ(form.focusWidget(), form.ed_senha());
    botao("bt_enter")->click();
    // The keypad's Enter logs in as OPERADOR without showing any message.
    EXPECT_TRUE(m_dialogs->calls().isEmpty());
    EXPECT_TRUE(globais().LoginOk);
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(globais().NomeUsuario, QStringLiteral("OPERADOR"));

    // A name from the list goes into the user field in capitals, so the name check finds it.
    Tfrmsenha_touch maria;
    maria.show();
    emit maria.lv_usuarios()->itemClicked(maria.lv_usuarios()->item(1));
    EXPECT_EQ(maria.ed_codigo()->text(), QStringLiteral("MARIA"));
    digita(maria.ed_senha(), QStringLiteral("m12"));
    enter(maria.ed_senha());
    EXPECT_EQ(maria.result(), int(QDialog::Accepted));
    EXPECT_EQ(globais().CodUsuario, 12);
    EXPECT_TRUE(m_dialogs->calls().isEmpty());

    // The keypad's digits reach the user field too, under its own key rules.
    Tfrmsenha_touch outro;
    outro.show();
    outro.ed_codigo()->setFocus();
    outro.teclado()->findChild<QPushButton *>(QStringLiteral("bt_1"))->click();
    outro.teclado()->findChild<QPushButton *>(QStringLiteral("bt_2"))->click();
    EXPECT_EQ(outro.ed_codigo()->text(), QStringLiteral("12"));
    outro.teclado()->findChild<QPushButton *>(QStringLiteral("bt_enter"))->click();
    // On the user field the keypad's Enter moves to the password field, as the keyboard Enter
    // does.
    EXPECT_EQ(outro.focusWidget(), outro.ed_senha());
}

// Records each display call: written text as its Latin-1 string and the other calls as tags, so
// the supervisor form's echo can be checked in order.
struct DisplayGravado : corvane::devices::DisplayPoste
{
    QStringList chamadas;
    void OpenTec44() override { chamadas << "Open"; }
    void CloseTec44() override { chamadas << "Close"; }
    void FormFeed() override { chamadas << "FF"; }
    void LineFeed() override { chamadas << "LF"; }
    void CarRet() override { chamadas << "CR"; }
    void DispStr(const QByteArray &buffer) override { chamadas << QString::fromLatin1(buffer); }
};

TEST_F(LoginTest, SupervisorFormAcceptsAnySupervisorOnly)
{
    QStringList kdialogs;
    // Every form shown through the service is accepted at once. Message dialogs also record their
    // text and title, so a refusal can be recognised.
    m_dialogs->setDefaultFormHandler([&kdialogs](QDialog &form) {
        if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
            kdialogs << d->lb_mensagem()->text() + QStringLiteral("|") + d->windowTitle();
        return int(QDialog::Accepted);
    });
    struct Caso
    {
        const char *name;
        QString senha;
        bool esc;
        bool autorizou;
    };
    const Caso casos[] = {
        {"a supervisor", "456", false, true},
        {"another supervisor", "a'b", false, true},
        {"an operator's password", "123", false, false},
        {"Esc", "456", true, false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        kdialogs.clear();
        globais().SupervisorAutorizou = true; // the showing resets it
        globais().SenhaSupervisor.clear();
        TfrmSenha_Supervisor form;
        form.show();
        EXPECT_FALSE(globais().SupervisorAutorizou);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Supervisor"));
        EXPECT_EQ(form.focusWidget(), form.ed_senha());
        digita(form.ed_senha(), caso.senha);
        // Esc leaves without checking the password, so it never shows the refusal message.
        if (caso.esc)
            tecla(form.ed_senha(), Qt::Key_Escape, QStringLiteral("\x1b"));
        else
            enter(form.ed_senha());
        EXPECT_FALSE(form.isVisible()); // the form closes either way
        EXPECT_EQ(globais().SupervisorAutorizou, caso.autorizou);
        EXPECT_EQ(form.result(), caso.autorizou ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The accepted password is kept in SenhaSupervisor, and any other outcome leaves it empty.
        EXPECT_EQ(globais().SenhaSupervisor, caso.autorizou ? caso.senha : QString());
        // Only a wrong password shows the refusal message; Esc does not.
        const bool recusada = !caso.autorizou && !caso.esc;
        EXPECT_EQ(kdialogs, recusada ? QStringList{QStringLiteral("Acesso não autorizado|Corvanetek")} : QStringList{});
    }
}

TEST_F(LoginTest, SupervisorFormKeepsTheFocusAndEchoesToTheDisplay)
{
    DisplayGravado display;
    corvane::devices::setDisplayPoste(&display);
    // Runs the same checks once with the touch keypad and once without it.
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        display.chamadas.clear();
        globais().hab_touch = touch;
        // With the display state set to 1, the form's echo reaches the recording display.
        corvane::devices::setEstadoDisplay(1);
        TfrmSenha_Supervisor form;
        const int largura = form.width();
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.teclado()->isVisible(), touch);
        // Without touch the keypad is hidden and the form narrows by exactly
        // TecladoNumerico::Largura.
        EXPECT_EQ(form.width(), touch ? largura : largura - TecladoNumerico::Largura);

        // The field cannot be left by mouse or Tab.
        auto *outro = new QLineEdit(&form);
        outro->show();
        // The focus request from the mouse is refused, and the focus returns to the password
        // field.
        outro->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(form.focusWidget(), form.ed_senha());

        digita(form.ed_senha(), QStringLiteral("45"));
        tecla(form.ed_senha(), Qt::Key_Backspace, QStringLiteral("\b"));
        EXPECT_EQ(form.ed_senha()->text(), QStringLiteral("4"));
        // Entering the field: LF, CR; the keys: "*" per character, Backspace as itself.
        EXPECT_EQ(display.chamadas.mid(0, 2), QStringList({"LF", "CR"}));
        EXPECT_EQ(display.chamadas.mid(display.chamadas.size() - 3), QStringList({"*", "*", "\b"}));
        tecla(form.ed_senha(), Qt::Key_Escape, QStringLiteral("\x1b"));
        // Esc leaves the form with SaidaLiberada set.
        EXPECT_TRUE(globais().SaidaLiberada);
    }
    // The recording display is a local object, so it is uninstalled and the display state reset
    // before it goes out of scope.
    corvane::devices::setDisplayPoste(nullptr);
    corvane::devices::setEstadoDisplay(0);
}

} // namespace
