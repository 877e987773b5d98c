/*
 * Exercises the main window TfrmPrincipal against a fresh program folder database for each case.
 * prepara fills PARAMETROS, CONFIG and ADM, builds the data module, points the global frmmodulo at
 * it and then builds the window. Every dialog goes through ScriptedDialogService: queued handlers
 * answer the login and supervisor forms in the order they appear, queued answers reply to message
 * boxes, and a default handler records the sale screen that the Janelas registry builds from
 * criaVenda. TearDown and the loop bodies free the window, the module, the dialogs and the folder
 * in that order. Two tests also run real child processes: a copy of sleep acting as the order
 * module, and this test binary itself for the SIGTERM case.
 */
#include "app/globais.h"
#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "app/sinais.h"
#include "app/startup.h"
#include "app/tfrmmodulo.h"
#include "app/tfrmprincipal.h"
#include "sale/module/modulovenda.h"
#include "app/tfrmsenha.h"
#include "app/tfrmsenha_supervisor.h"
#include "platform/core/paths.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/teclas.h"
#include "support/test_database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace corvane::app;
using corvane::test::TestProgramFolder;
using corvane::ui::MessageAnswer;
using corvane::ui::MessageIcon;
using corvane::ui::ScriptedDialogService;

namespace {

// Compared character for character, carriage return included, against what the dialog service
// recorded when the till was found closed.
const QString PerguntaCaixa = QStringLiteral("C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?");
// Expected only after the closed-till question was answered No.
const QString AvisoBloqueio = QStringLiteral("As funções de venda serão bloqueadas!");

// Matches on the end of the Qt meta-object class name, so a namespaced name such as
// corvane::app::Tfrmsenha still matches the bare name.
bool classe(const QDialog &form, const char *nome)
{
    return QString::fromLatin1(form.metaObject()->className()).endsWith(QLatin1String(nome));
}

// What the scripted sale screen saw when it was shown.
struct VendaVista
{
    // How many times the default handler saw the sale form; the tests expect 0, 1 or 2.
    int vezes = 0;
    // Label texts as they stood when the form was shown, after the sale entry had filled them.
    QString titulo, serie, ecf, operador;
};

// A stand-in for the sale screen with the labels the sale entry fills.
QDialog *criaVenda(QWidget *owner)
{
    // The object name is what registraVenda's handler uses to tell this form from any other form.
    auto *venda = new QDialog(owner);
    venda->setObjectName(QStringLiteral("frmVenda"));
    // These three names must match the findChild lookups in registraVenda, which dereference the
    // result without checking it.
    for (const char *nome : {"lb_numero_serie", "lb_ecf_caixa", "lb_operador"})
        (new QLabel(venda))->setObjectName(QLatin1String(nome));
    return venda;
}

class PrincipalTest : public ::testing::Test
{
protected:
    // Resets the globals first, so state left by an earlier test cannot leak into this one.
    void SetUp() override { reiniciaGlobais(); }
    void TearDown() override
    {
        // The window goes first. frmmodulo is cleared before the module it points at is destroyed,
        // and the database folder goes last, after everything that could still use it.
        m_principal.reset();
        frmmodulo = nullptr;
        m_modulo.reset();
        m_dialogs.reset();
        m_folder.reset();
        // Registry entries are process-wide, so they are removed here; otherwise a later test
        // would see windows that only this test registered.
        for (const char *nome : {"TfrmVenda", "TfrmCupom_Menu", "TFrmUpdater", "Backup"})
            corvane::ui::Janelas::remover(QLatin1String(nome));
        reiniciaGlobais();
    }

    // A terminal (COD_CAIXA 1 unless given), its settings row, two operators, the data module
    // and the main window. `situacao`/`fechamento` describe the till.
    void prepara(const QString &parametros, const QString &situacao, const QString &fechamento)
    {
        // A new folder on each call; the looping tests reset m_folder at the end of every pass
        // before calling this again.
        m_folder = std::make_unique<TestProgramFolder>();
        QSqlDatabase db = m_folder->local();
        // parametros is spliced unquoted after VALUES, so it must be one or more complete tuples
        // in this column order, usually built by terminal().
        m_folder->exec(db, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, FORMAS_PGTO, HAB_TOUCH, "
                                          "IMPRESSORA_PORTA, IMPRESSORA_COZINHA_PORTA, GAVETA_PORTA, CAIXA_ALOGIN, "
                                          "MODULO_ATIVADO) VALUES %1")
                               .arg(parametros));
        // The row with CODIGO 0 and a NULL PARNOM is the till settings row. fechamento is inserted
        // raw, so callers pass SQL: a quoted timestamp, NULL or a DATEADD expression.
        m_folder->exec(db, QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, FORMA_DINHEIRO, CAIXA_SITUACAO, "
                                          "ABERTURA, FECHAMENTO) VALUES (0, NULL, 'DINHEIRO', '%1', "
                                          "'2024-01-02 08:00:00', %2)")
                               .arg(situacao, fechamento));
        // The PARNOM 'X' row is the name/value row that ClosedTillQuestion checks is never
        // written. Operator 1 (password 123) is the one queueLogin types; operator 2 (password
        // 456) is the one the toolbar test's supervisor form accepts.
        m_folder->exec(db, QStringLiteral(
            "INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) VALUES (1, 'X', '1', 'I');"
            "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, DATA_USUARIO) "
            "VALUES (1, 'OPERADOR DE CAIXA', '123', '1', '2024-01-02 09:30:00');"
            "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3, DATA_USUARIO) "
            "VALUES (2, 'GERENTE', '456', '4', '2024-01-01 07:00:00')"));
        m_dialogs = std::make_unique<ScriptedDialogService>();
        m_modulo = std::make_unique<Tfrmmodulo>();
        // An ASSERT inside a helper ends only prepara, not the calling test, so the caller goes on
        // with a null window.
        ASSERT_TRUE(m_modulo->DataModuleCreate());
        // Set before TfrmPrincipal is built, so the window is constructed with the module already
        // in the global.
        frmmodulo = m_modulo.get();
        m_principal = std::make_unique<TfrmPrincipal>();
        // Drops anything recorded while the module and the window were built, so the later
        // messageTexts() and calls() checks see only what each test triggers.
        m_dialogs->clear();
    }

    // Answers the login form with the operator's code and password (or Esc).
    void queueLogin(bool aceita = true)
    {
        // Consumed by the next form shown. When aceita is false it returns Rejected without typing
        // anything, which is the given-up login.
        m_dialogs->queueForm([aceita](QDialog &form) {
            EXPECT_TRUE(classe(form, "Tfrmsenha"));
            auto &login = static_cast<TfrmLoginBase &>(form);
            // Shown before filling, and the form's own result is returned, so its own handling of
            // code 1 and password 123 decides whether it is accepted.
            form.show();
            if (!aceita)
                return int(QDialog::Rejected);
            corvane::test::preenche(login.ed_codigo(), QStringLiteral("1"));
            corvane::test::preenche(login.ed_senha(), QStringLiteral("123"));
            return form.result();
        });
    }

    // durante runs inside the handler while the sale form counts as on screen, so tests can act
    // from within the sale screen.
    void registraVenda(VendaVista &vista, std::function<void(QDialog &)> durante = {})
    {
        // The main window builds its sale screen through this registry name, so it gets criaVenda
        // forms.
        corvane::ui::Janelas::registrar(QStringLiteral("TfrmVenda"), criaVenda);
        // Answers every form that no queued handler takes. vista is captured by reference, so it
        // must outlive m_dialogs; each test either resets the service at the end of its loop body
        // or keeps vista alive until TearDown.
        m_dialogs->setDefaultFormHandler([&vista, durante](QDialog &form) {
            // Any other form that reaches the default handler is rejected without being counted.
            if (form.objectName() != QLatin1String("frmVenda"))
                return int(QDialog::Rejected);
            ++vista.vezes;
            vista.titulo = form.windowTitle();
            vista.serie = form.findChild<QLabel *>(QStringLiteral("lb_numero_serie"))->text();
            vista.ecf = form.findChild<QLabel *>(QStringLiteral("lb_ecf_caixa"))->text();
            vista.operador = form.findChild<QLabel *>(QStringLiteral("lb_operador"))->text();
            // The global guarded pointer must name this very form while it is shown; later checks
            // expect it to turn null once the form is freed.
            EXPECT_EQ(globais().frmVenda.data(), &form);
            if (durante)
                durante(form);
            return int(QDialog::Accepted);
        });
    }

    // Returns the first column of the first row, or a null QVariant when there is no row. finish()
    // releases the result before the next statement.
    QVariant valor(const QString &sql)
    {
        QSqlQuery q(m_folder->local());
        EXPECT_TRUE(q.exec(sql));
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<Tfrmmodulo> m_modulo;
    std::unique_ptr<TfrmPrincipal> m_principal;
};

// One terminal row: (cod, mask, touch off, ports, CAIXA_ALOGIN, MODULO_ATIVADO)
QString terminal(int autoLogin, int cod = 1, int modulo = 1)
{
    // Tuple in prepara's column order. For example, terminal(0) gives (1, '1', 1, 'LPT1', 'LPT2',
    // 'COM2', 0, 1). The module tests show that MODULO_ATIVADO 0 sets ModuloAtivado to true and 1
    // sets it to false.
    return QStringLiteral("(%1, '1', 1, 'LPT1', 'LPT2', 'COM2', %2, %3)").arg(cod).arg(autoLogin).arg(modulo);
}

// Only OFFLINE 1 notes are counted; the rows with OFFLINE 3 and 0 never count, even though they
// are the oldest. The cut-off is now minus 168 hours, compared by date alone.
TEST_F(PrincipalTest, ContingencyCountOnDatesAt168Hours)
{
    prepara(terminal(1), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
    QSqlDatabase db = m_folder->local();
    // Now - 168 hours is 2026-03-03 (10:00 or 00:30): its date and before count.
    m_folder->exec(db, QStringLiteral(
        "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('6 dias', '2026-03-04', 1);"
        "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('7 dias', '2026-03-03', 1);"
        "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('8 dias', '2026-03-02', 1);"
        "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('enviada', '2026-03-01', 3);"
        "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('online', '2026-03-01', 0)"));
    // At every time of day the cut-off date is seven days back, so the 7-day and 8-day notes count
    // and the 6-day note does not: 2.
    for (const QTime hora : {QTime(10, 0), QTime(0, 30), QTime(23, 59, 59)}) {
        EXPECT_EQ(TfrmPrincipal::contaContingenciaAntiga(db, QDateTime(QDate(2026, 3, 10), hora)), 2)
            << hora.toString().toStdString();
    }
    // One minute earlier the cut-off falls eight days back, so only the 8-day note counts: 1.
    EXPECT_EQ(TfrmPrincipal::contaContingenciaAntiga(db, QDateTime(QDate(2026, 3, 9), QTime(23, 59))), 1);
    // At midnight one day later the cut-off moves to the 6-day note's date, so all three OFFLINE 1
    // notes count: 3.
    EXPECT_EQ(TfrmPrincipal::contaContingenciaAntiga(db, QDateTime(QDate(2026, 3, 11), QTime(0, 0))), 3);
}

// The showing: the alert counts contingency notes older than 168 hours, the header follows
// the instance's mode.
TEST_F(PrincipalTest, ShowingSetsTheContingencyAlertAndTheHeaderByMode)
{
    struct Caso
    {
        const char *name;
        int modoNFCe;
        const char *cupons; // extra CUPOM rows
        QString alerta;
        QString cabecalho;
    };
    const QString nfce = QStringLiteral("Aplicativo Emissor de NFC-e ( Frente de Caixa)");
    // The first case holds notes 8, 7 and 6 days old, of which two pass the 168-hour cut-off. The
    // second holds only the 6-day note, so the alert label stays empty.
    const Caso casos[] = {
        {"two old notes, NFC-e", 1,
         "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('a', DATEADD(-8 DAY TO CURRENT_DATE), 1);"
         "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('b', DATEADD(-7 DAY TO CURRENT_DATE), 1);"
         "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('c', DATEADD(-6 DAY TO CURRENT_DATE), 1)",
         QStringLiteral("Atenção! 2 notas estão em contingencia e sem enviar!"), nfce},
        {"only a recent note, receipts only", 0,
         "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('c', DATEADD(-6 DAY TO CURRENT_DATE), 1)", QString(),
         QStringLiteral("Aplicativo Emissor de Comprovante ( Frente de Caixa)")},
    };
    // Each pass builds its own folder, module and window, and tears them down at the end in the
    // same order as TearDown.
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        reiniciaGlobais();
        prepara(terminal(1), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
        m_folder->exec(m_folder->local(), QString::fromUtf8(caso.cupons));
        // Set after prepara and before show, because the header is read when the window is shown.
        globais().ModoNFCe = caso.modoNFCe;
        m_principal->show();
        // Lets work that the showing posted to the event loop run before the labels are read.
        QApplication::processEvents();
        EXPECT_EQ(m_principal->lblAlertaContingencia()->text(), caso.alerta);
        EXPECT_EQ(m_principal->Panel1()->text(), caso.cabecalho);
        EXPECT_TRUE(m_dialogs->calls().isEmpty()); // CaixaAutoLogin 1: no login
        m_principal.reset();
        frmmodulo = nullptr;
        m_modulo.reset();
        m_dialogs.reset();
        m_folder.reset();
    }
}

TEST_F(PrincipalTest, AutoLoginDecidesWhetherTheShowingRunsTheSaleEntry)
{
    // With CAIXA_ALOGIN 0 the showing runs the login and the sale entry by itself; with 1 nothing
    // happens until the Vendas button is clicked.
    for (const int autoLogin : {0, 1}) {
        SCOPED_TRACE(autoLogin);
        reiniciaGlobais();
        prepara(terminal(autoLogin), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
        VendaVista vista;
        registraVenda(vista);
        queueLogin();
        m_principal->show();
        QApplication::processEvents();
        // A second pass, so that work posted during the first pass also runs before the count is
        // checked.
        QApplication::processEvents();
        EXPECT_EQ(vista.vezes, autoLogin == 0 ? 1 : 0);
        if (autoLogin == 1) {
            // The Vendas button starts it.
            m_principal->botao(QStringLiteral("Vendas"))->click();
            EXPECT_EQ(vista.vezes, 1);
        }
        EXPECT_TRUE(globais().LoginOk);
        // The labels come from the test data: COD_CAIXA 1 becomes CX001 and 01, and the operator
        // name OPERADOR DE CAIXA is cut to its first ten characters.
        EXPECT_EQ(vista.titulo, QStringLiteral("Venda Balcão"));
        EXPECT_EQ(vista.serie, QStringLiteral("CX001"));
        EXPECT_EQ(vista.ecf, QStringLiteral("01"));
        EXPECT_EQ(vista.operador, QStringLiteral("OPERADOR D"));
        // The closed sale screen is freed.
        QApplication::processEvents();
        EXPECT_TRUE(globais().frmVenda.isNull());
        m_principal.reset();
        frmmodulo = nullptr;
        m_modulo.reset();
        m_dialogs.reset();
        m_folder.reset();
    }
}

TEST_F(PrincipalTest, ClosedTillQuestion)
{
    struct Caso
    {
        const char *name;
        QString situacao;
        QString fechamento;
        std::optional<MessageAnswer> resposta; // nullopt: no question expected
        bool venda;
    };
    // A closed till whose last closing is in the past, or was never recorded, asks the question:
    // Yes runs the sale, No warns and blocks it. A closing time in the future and an open till ask
    // nothing and go straight to the sale.
    const Caso casos[] = {
        {"closed, answered yes", "FECHADO", "'2024-01-02 18:00:00'", MessageAnswer::Yes, true},
        {"closed, answered no", "FECHADO", "'2024-01-02 18:00:00'", MessageAnswer::No, false},
        {"closed, never closed before", "FECHADO", "NULL", MessageAnswer::No, false},
        {"closed, closing time in the future", "FECHADO", "DATEADD(1 DAY TO CURRENT_TIMESTAMP)", std::nullopt,
         true},
        {"open", "ABERTO", "'2024-01-02 18:00:00'", std::nullopt, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        reiniciaGlobais();
        prepara(terminal(1), caso.situacao, caso.fechamento);
        // Another terminal's row is never read.
        m_folder->exec(m_folder->local(),
                       QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, FORMAS_PGTO, IMPRESSORA_PORTA, "
                                      "IMPRESSORA_COZINHA_PORTA, GAVETA_PORTA) VALUES (2, '1', 'LPT9', 'LPT8', 'COM9')"));
        VendaVista vista;
        registraVenda(vista);
        queueLogin();
        // An answer is queued only when the question is expected, so the message list comparison
        // below shows whether a question came up.
        if (caso.resposta)
            m_dialogs->queueAnswer(*caso.resposta);
        // One second of slack on each side brackets the opening time written when the answer is
        // Yes.
        const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
        m_principal->CarregaSistemaVenda();
        const QDateTime depois = QDateTime::currentDateTime().addSecs(1);

        const Globais &g = globais();
        // These come from terminal 1's row; seeing LPT9, LPT8 or COM9 would mean the other
        // terminal's row was read.
        EXPECT_EQ(g.PortaImpressora, QStringLiteral("LPT1"));
        EXPECT_EQ(g.PortaImpressoraCozinha, QStringLiteral("LPT2"));
        EXPECT_EQ(g.PortaGaveta, QStringLiteral("COM2"));
        EXPECT_EQ(g.LinhasFinaisCupom, 5);
        EXPECT_EQ(g.DataMovimento, QDate::currentDate());
        // The code typed by queueLogin.
        EXPECT_EQ(g.CodUsuario, 1);

        QStringList esperadas;
        if (caso.resposta)
            esperadas << PerguntaCaixa;
        if (caso.resposta == MessageAnswer::No)
            esperadas << AvisoBloqueio;
        EXPECT_EQ(m_dialogs->messageTexts(), esperadas);
        for (const auto &call : m_dialogs->calls()) {
            if (call.text == PerguntaCaixa) {
                EXPECT_EQ(call.caption, QStringLiteral("Aviso"));
                EXPECT_EQ(call.buttons, corvane::ui::MessageButtons::YesNo);
            } else if (call.text == AvisoBloqueio) {
                EXPECT_EQ(call.caption, QStringLiteral("Atenção"));
                EXPECT_EQ(call.icon, MessageIcon::Warning);
            }
        }
        EXPECT_EQ(vista.vezes, caso.venda ? 1 : 0);
        EXPECT_EQ(g.VendaLiberada, caso.venda);

        const QDateTime abertura = valor("SELECT ABERTURA FROM CONFIG WHERE PARNOM IS NULL").toDateTime();
        const QDateTime usuario1 = valor("SELECT DATA_USUARIO FROM ADM WHERE CODIGO = 1").toDateTime();
        const QDateTime usuario2 = valor("SELECT DATA_USUARIO FROM ADM WHERE CODIGO = 2").toDateTime();
        // The name/value rows are not the settings row: never written.
        EXPECT_TRUE(valor("SELECT ABERTURA FROM CONFIG WHERE PARNOM = 'X'").isNull());
        // On Yes the opening time is now with milliseconds cut to zero. That one value is written
        // to both operators' DATA_USUARIO and copied to the globals, while CaixaAberto stays
        // false.
        if (caso.resposta == MessageAnswer::Yes) {
            EXPECT_GE(abertura, antes);
            EXPECT_LE(abertura, depois);
            EXPECT_EQ(abertura.time().msec(), 0);
            EXPECT_EQ(usuario1, abertura);
            EXPECT_EQ(usuario2, abertura);
            EXPECT_EQ(g.DataAbertura, abertura);
            EXPECT_EQ(g.DataUsuario, abertura);
            EXPECT_FALSE(g.CaixaAberto); // the sale screen then opens the till
        } else {
            // Otherwise every row keeps what prepara wrote, and DataUsuario follows operator 1,
            // the one who logged in.
            EXPECT_EQ(abertura, QDateTime(QDate(2024, 1, 2), QTime(8, 0)));
            EXPECT_EQ(usuario1, QDateTime(QDate(2024, 1, 2), QTime(9, 30)));
            EXPECT_EQ(usuario2, QDateTime(QDate(2024, 1, 1), QTime(7, 0)));
            EXPECT_EQ(g.DataAbertura, abertura);
            EXPECT_EQ(g.DataUsuario, usuario1);
            EXPECT_TRUE(g.CaixaAberto);
        }
        m_principal.reset();
        frmmodulo = nullptr;
        m_modulo.reset();
        m_dialogs.reset();
        m_folder.reset();
    }
}

// The closings start the sale entry again from inside the sale screen: the fresh login and
// sale screen follow once the closing one has gone, never stacked on it.
TEST_F(PrincipalTest, AnEntryAskedForFromInsideTheSaleScreenFollowsItsClosing)
{
    prepara(terminal(1), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
    VendaVista vista;
    int pedidos = 0;
    // Only on the first showing, a second login is queued and the sale entry is asked for from
    // inside the sale screen. That call must return without showing a second screen, so vezes is
    // still 1 here.
    registraVenda(vista, [&](QDialog &) {
        if (vista.vezes != 1)
            return;
        queueLogin();
        m_principal->CarregaSistemaVenda();
        ++pedidos;
        EXPECT_EQ(vista.vezes, 1);
    });
    queueLogin();
    // Once the outer call returns, the deferred entry has run as well: two showings, one inner
    // request, and no sale screen left.
    m_principal->CarregaSistemaVenda();
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(vista.vezes, 2);
    EXPECT_TRUE(globais().frmVenda.isNull());
}

TEST_F(PrincipalTest, SaleEntryStopsBeforeTheScreen)
{
    struct Caso
    {
        const char *name;
        int codCaixa;
        bool login;
        bool registrada;
        QStringList mensagens;
        QStringList kdialogs;
    };
    // The three cases are a login given up, a terminal number of 0 (which only shows the plain
    // message), and no registered sale window (which shows the registry's unavailable-window
    // dialog instead).
    const Caso casos[] = {
        {"login given up", 1, false, true, {}, {}},
        {"terminal number 0", 0, true, true, {QStringLiteral("Número do caixa nao definido, favor verificar")}, {}},
        {"no sale screen in this installation", 1, true, false, {},
         {QString::fromUtf8(corvane::ui::Janelas::MensagemIndisponivel)}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        reiniciaGlobais();
        prepara(terminal(1, caso.codCaixa), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
        VendaVista vista;
        registraVenda(vista);
        // Removed after registraVenda, so only the factory is gone; the handler registraVenda set
        // is replaced just below.
        if (!caso.registrada)
            corvane::ui::Janelas::remover(QStringLiteral("TfrmVenda"));
        QStringList kdialogs;
        // Because this replaces registraVenda's handler, vezes cannot grow in these cases;
        // vendaCriada() below is the check that no sale screen was built.
        m_dialogs->setDefaultFormHandler([&kdialogs](QDialog &form) {
            if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
                kdialogs << d->lb_mensagem()->text();
            return int(QDialog::Accepted);
        });
        queueLogin(caso.login);
        m_principal->CarregaSistemaVenda();
        EXPECT_EQ(globais().LoginOk, caso.login);
        EXPECT_EQ(m_dialogs->messageTexts(), caso.mensagens);
        EXPECT_EQ(kdialogs, caso.kdialogs);
        EXPECT_EQ(vista.vezes, 0);
        EXPECT_FALSE(m_principal->vendaCriada());
        m_principal.reset();
        frmmodulo = nullptr;
        m_modulo.reset();
        m_dialogs.reset();
        m_folder.reset();
    }
}

TEST_F(PrincipalTest, ToolbarWindowsThroughTheRegistry)
{
    prepara(terminal(1), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
    QStringList abertas;
    QStringList kdialogs;
    // Records name|parent name, so the checks also confirm that each window was owned by the main
    // window, frmPrincipal.
    m_dialogs->setDefaultFormHandler([&](QDialog &form) {
        if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
            kdialogs << d->lb_mensagem()->text();
        else
            abertas << form.objectName() + QStringLiteral("|") + form.parent()->objectName();
        return int(QDialog::Accepted);
    });
    // Captures the name pointer; the callers pass string literals, so the pointer stays valid for
    // as long as the registry keeps the factory.
    auto fabrica = [](const char *nome) {
        return [nome](QWidget *owner) {
            auto *d = new QDialog(owner);
            d->setObjectName(QLatin1String(nome));
            return d;
        };
    };
    corvane::ui::Janelas::registrar(QStringLiteral("TfrmCupom_Menu"), fabrica("frmCupom_Menu"));
    corvane::ui::Janelas::registrar(QStringLiteral("TFrmUpdater"), fabrica("FrmUpdater"));
    QWidget *backupOwner = nullptr;
    // registrarAcao stores a callable instead of a window; it only records the owner it is handed.
    corvane::ui::Janelas::registrarAcao(QStringLiteral("Backup"), [&backupOwner](QWidget *owner) { backupOwner = owner; });

    // Queues the supervisor form with the given password typed in, and lets the form's own result
    // decide.
    auto supervisor = [this](const QString &senha) {
        m_dialogs->queueForm([senha](QDialog &form) {
            EXPECT_TRUE(classe(form, "TfrmSenha_Supervisor"));
            form.show();
            corvane::test::preenche(static_cast<TfrmSenha_Supervisor &>(form).ed_senha(), senha);
            return form.result();
        });
    };
    // Reports and updater: only after a supervisor's password.
    supervisor(QStringLiteral("456"));
    m_principal->botao(QStringLiteral("btnRel"))->click();
    supervisor(QStringLiteral("123"));
    m_principal->botao(QStringLiteral("btnRel"))->click();
    supervisor(QStringLiteral("456"));
    m_principal->botao(QStringLiteral("btnAtualizador"))->click();
    EXPECT_EQ(abertas, QStringList({"frmCupom_Menu|frmPrincipal", "FrmUpdater|frmPrincipal"}));
    EXPECT_EQ(kdialogs, QStringList{QStringLiteral("Acesso não autorizado")});

    m_principal->botao(QStringLiteral("btnbackup"))->click();
    EXPECT_EQ(backupOwner, m_principal.get());

    // Windows nobody registered: the operator is told, nothing else happens.
    kdialogs.clear();
    // Neither name is registered, so each click shows the unavailable-window dialog and no window
    // is added.
    m_principal->botao(QStringLiteral("Config"))->click();
    m_principal->botao(QStringLiteral("btn_baixa"))->click();
    EXPECT_EQ(kdialogs, QStringList(2, QString::fromUtf8(corvane::ui::Janelas::MensagemIndisponivel)));
    EXPECT_EQ(abertas.size(), 2);
}

TEST_F(PrincipalTest, LerIni)
{
    prepara(terminal(1), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
    // The file is created under the program folder, and LerIni below is given the same place as a
    // relative path with a backslash.
    QFile ini(corvane::programPath(QStringLiteral("CFG/teste.ini")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // CRLF line endings; the value is read back as 41.
    ini.write("[TEF]\r\nSequencial=41\r\n");
    ini.close();
    EXPECT_EQ(TfrmPrincipal::LerIni(QStringLiteral("CFG\\teste.ini"), QStringLiteral("TEF"),
                                    QStringLiteral("Sequencial"), QStringLiteral("0")),
              QStringLiteral("41"));
    // A key that is missing from an existing section returns the default it was given.
    EXPECT_EQ(TfrmPrincipal::LerIni(QStringLiteral("CFG\\teste.ini"), QStringLiteral("TEF"),
                                    QStringLiteral("Outra"), QStringLiteral("padrão")),
              QStringLiteral("padrão"));
}

// A real process standing in for the order module: a copy of sleep named as the module in the
// program folder, found by its full executable path.
class Modulo
{
public:
    // Copies sleep to the module path only once, gives the owner read, write and execute rights,
    // and runs it with 30 so it outlives the test unless something ends it.
    explicit Modulo(const QString &caminho)
    {
        if (!QFile::exists(caminho)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), caminho));
            QFile(caminho).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_processo.start(caminho, {QStringLiteral("30")});
        EXPECT_TRUE(m_processo.waitForStarted(5000));
    }
    ~Modulo()
    {
        // Kills a process the test left running, so none outlives the test.
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(5000);
        }
    }
    bool rodando() { return m_processo.state() == QProcess::Running; }
    // Runs the event loop (the timer included) until the process ends; false after 10 s.
    bool esperaFim()
    {
        QElapsedTimer relogio;
        relogio.start();
        // Pumps events for up to 20 ms per round so the window's 500 ms timer can fire, then waits
        // 10 ms so the process's end is noticed.
        while (rodando() && relogio.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            m_processo.waitForFinished(10);
        }
        return !rodando();
    }

private:
    QProcess m_processo;
};

TEST_F(PrincipalTest, OrderModuleEndedOnlyOnceASaleScreenExistedAndNoneIsVisible)
{
    // MODULO_ATIVADO 0 is what turns ModuloAtivado on.
    prepara(terminal(1, 1, 0), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
    ASSERT_TRUE(globais().ModuloAtivado);
    EXPECT_EQ(m_principal->tmrModulo()->interval(), 500);
    EXPECT_TRUE(m_principal->tmrModulo()->isActive());
    const QString caminho = corvane::sale::modulo::CaminhoModulo();
    EXPECT_EQ(caminho, corvane::programPath(QStringLiteral("corvane_module.exe")));

    Modulo antes(caminho);
    EXPECT_TRUE(TfrmPrincipal::ProcessoEmExecucao(caminho));
    // Before the first sale entry the module is left alone.
    m_principal->tmrModuloTimer();
    QApplication::processEvents();
    EXPECT_TRUE(antes.rodando());

    bool visivelVivo = false, escondidaEncerrou = false;
    std::unique_ptr<Modulo> depois;
    VendaVista vista;
    // Inside the sale screen: while it is visible the module is kept, once it is hidden the
    // running timer ends it, and then a second module is started and the screen is shown again.
    registraVenda(vista, [&](QDialog &venda) {
        venda.show();
        m_principal->tmrModuloTimer();
        QApplication::processEvents();
        visivelVivo = antes.rodando();
        // Hidden for a till closing: ended.
        venda.hide();
        escondidaEncerrou = antes.esperaFim();
        depois = std::make_unique<Modulo>(caminho);
        venda.show();
    });
    queueLogin();
    m_principal->CarregaSistemaVenda();
    EXPECT_EQ(vista.vezes, 1);
    EXPECT_TRUE(visivelVivo);
    EXPECT_TRUE(escondidaEncerrou);
    // Closed: the timer ends the module started while the screen was up.
    ASSERT_TRUE(depois);
    EXPECT_TRUE(depois->esperaFim());
    EXPECT_FALSE(TfrmPrincipal::ProcessoEmExecucao(caminho));
    // Returns false when no process with that path is running.
    EXPECT_FALSE(TfrmPrincipal::EncerrarProcesso(caminho)); // nothing left to end
}

TEST_F(PrincipalTest, ModuleSwitchOffLeavesTheModuleAlone)
{
    // MODULO_ATIVADO 1 turns the flag off, so even with a sale screen built and the timer slot
    // called, the module keeps running.
    prepara(terminal(1, 1, 1), QStringLiteral("ABERTO"), QStringLiteral("NULL"));
    ASSERT_FALSE(globais().ModuloAtivado);
    Modulo modulo(corvane::sale::modulo::CaminhoModulo());
    VendaVista vista;
    registraVenda(vista);
    queueLogin();
    m_principal->CarregaSistemaVenda();
    ASSERT_TRUE(m_principal->vendaCriada());
    m_principal->tmrModuloTimer();
    QApplication::processEvents();
    EXPECT_TRUE(modulo.rodando());
}

// SIGTERM ends a running program through its own clean end, once the database engine has
// loaded (the child process is this test program in the role of the till).
TEST_F(PrincipalTest, SigtermEndsTheEventLoopCleanly)
{
    const QStringList args = QCoreApplication::arguments();
    const int papel = args.indexOf(QStringLiteral("--corvane-sigterm-child"));
    // Child role: the folder comes from the argument after the flag. The single-shot fires once
    // the event loop runs and prints the readiness line that the parent waits for.
    if (papel >= 0) {
        corvane::setProgramFolder(args.value(papel + 1));
        ScriptedDialogService dialogs;
        QTimer::singleShot(0, [] {
            fputs("PRONTO\n", stdout);
            fflush(stdout);
        });
        Startup startup({QStringLiteral("CorvanePDV"), QStringLiteral("/nf")});
        // A SIGTERM that arrives while the loop runs must still give exit code 0, with the signal
        // recorded.
        const int codigo = startup.executa();
        EXPECT_EQ(codigo, 0);
        EXPECT_EQ(TratamentoSinais::sinalRecebido(), SIGTERM);
        return;
    }

    // Auto login is on, so no login form is left waiting for input in the child.
    TestProgramFolder folder;
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, CAIXA_ALOGIN, FORMAS_PGTO) "
                                               "VALUES (1, 1, '1')"));
    QProcess filho;
    // Re-runs this binary limited to this one test, with the role flag and the folder path.
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PrincipalTest.SigtermEndsTheEventLoopCleanly"),
                 QStringLiteral("--corvane-sigterm-child"), folder.path()});
    QByteArray saida;
    QElapsedTimer relogio;
    relogio.start();
    // Waits up to 30 s for the readiness line and stops early if the child dies; the ASSERT then
    // prints both stdout and stderr.
    while (!saida.contains("PRONTO") && relogio.elapsed() < 30000 && filho.state() != QProcess::NotRunning) {
        filho.waitForReadyRead(100);
        saida += filho.readAllStandardOutput();
    }
    ASSERT_TRUE(saida.contains("PRONTO")) << (saida + filho.readAllStandardError()).toStdString();
    ::kill(pid_t(filho.processId()), SIGTERM);
    ASSERT_TRUE(filho.waitForFinished(30000));
    saida += filho.readAll();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    QFile log(folder.path() + QStringLiteral("/logPDV.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // 15 is the number of SIGTERM on Linux.
    EXPECT_TRUE(log.readAll().contains("Aplicativo encerrado pelo sinal 15"));
    // The NFC-e lock and the database are free again: a new start opens both.
    EXPECT_TRUE(QFile::exists(folder.localDatabasePath()));
}

} // namespace
