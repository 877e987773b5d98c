/*
 * Tests the program's start-up: how Startup decides to run or end from its arguments, the NFC-e
 * lock and PARAMETROS.LOCKUM_APP, what creation builds and shows, how errors that escape actions
 * or event delivery are logged and shown, how the program ends, and the time zone warning. Each
 * fixture test resets the globals before and after it. A ScriptedDialogService answers the
 * dialogs, so no window waits for an operator. Some tests run this same binary again as a child
 * process, picked out by --gtest_filter and a role flag, so that two processes can contend for the
 * lock or a real process can be ended.
 */
#include "app/aplicacao.h"
#include "app/ambienteprograma.h"
#include "app/composicao.h"
#include "platform/ui/erros.h"
#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "app/protecao.h"
#include "app/startup.h"
#include "app/tfrmmodulo.h"
#include "platform/ui/tfrmmsg_operador.h"
#include "app/tfrmprincipal.h"
#include "platform/ui/tfrmstatus.h"
#include "sale/nfce/nfceprograma.h"
#include "platform/core/paths.h"
#include "platform/ui/scripteddialogservice.h"
#include "sale/nfce/avisocontingencia.h"
#include "support/heap.h"
#include "support/test_database.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace corvane::app;
using corvane::test::TestProgramFolder;
using corvane::ui::frmStatus;
using corvane::ui::MessageAnswer;
using corvane::ui::ScriptedDialogService;

namespace {

// Expected message when a second start finds the NFC-e lock taken and LOCKUM_APP is 1. The start
// still runs, but in receipt mode (ModoNFCe 0).
const QString MsgLockum = QStringLiteral(
    "Já existe uma sessão aberta de NFC-e, por questões de segurança e integridade, será aberta uma instância "
    "apenas para comprovante não fiscal.");
// Expected message when the lock is taken and LOCKUM_APP is anything but 1 (0, 2 or NULL in the
// table below). The start ends.
const QString MsgSessao = QStringLiteral("Já existe uma sessão aberta do Aplicativo.");

// Lists every file and folder under `folder`, hidden ones included, at any depth. Two snapshots
// taken before and after a start compare equal only if that start created, removed or renamed
// nothing.
QStringList arquivosDe(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator's order is not specified, so the list is sorted to let two snapshots be
    // compared with ==.
    files.sort();
    return files;
}

// Counts the top-level widgets that are visible. Zero after a failed start shows that no window
// was left on screen.
int janelasVisiveis()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        count += w->isVisible() ? 1 : 0;
    return count;
}

class StartupTest : public ::testing::Test
{
protected:
    // ModoNFCe, TituloAplicacao and the global window pointers live in the globals, so each test
    // starts and leaves them reset; otherwise one test's mode would leak into the next.
    void SetUp() override { reiniciaGlobais(); }
    void TearDown() override { reiniciaGlobais(); }
};

TEST_F(StartupTest, NfParameterAndTheRunningInstance)
{
    // One start per row: its arguments, whether another holder has the lock beforehand, the
    // LOCKUM_APP stored, and the decision, mode and dialog texts expected.
    struct Caso
    {
        const char *name;
        QStringList args;
        bool outraNFCe;            // an NFC-e instance already holds the lock
        std::optional<int> lockum; // PARAMETROS.LOCKUM_APP (nullopt: NULL)
        Startup::Decisao decisao;
        // Expected globais().ModoNFCe: 1 for the NFC-e instance, 0 for the receipt-only instance.
        int modo;
        QStringList mensagens;
    };
    const QString prog = QStringLiteral("CorvanePDV");
    // The rows show three rules. /nf is matched in any letter case, but only as the first argument
    // after the program ("x", "/nf" stays in mode 1). With /nf the lock is never asked for. Only
    // LOCKUM_APP 1 lets a second instance run.
    const Caso casos[] = {
        {"first start", {prog}, false, 0, Startup::Decisao::Executar, 1, {}},
        {"/nf", {prog, "/nf"}, false, 0, Startup::Decisao::Executar, 0, {}},
        {"/NF", {prog, "/NF"}, false, 0, Startup::Decisao::Executar, 0, {}},
        {"/Nf", {prog, "/Nf"}, false, 0, Startup::Decisao::Executar, 0, {}},
        {"/nf as second parameter", {prog, "x", "/nf"}, false, 0, Startup::Decisao::Executar, 1, {}},
        {"/nf while an NFC-e instance runs", {prog, "/nf"}, true, 0, Startup::Decisao::Executar, 0, {}},
        {"second NFC-e, LOCKUM_APP 1", {prog}, true, 1, Startup::Decisao::Executar, 0, {MsgLockum}},
        {"second NFC-e, LOCKUM_APP 0", {prog}, true, 0, Startup::Decisao::Encerrar, 1, {MsgSessao}},
        {"second NFC-e, LOCKUM_APP 2", {prog}, true, 2, Startup::Decisao::Encerrar, 1, {MsgSessao}},
        {"second NFC-e, LOCKUM_APP NULL", {prog}, true, std::nullopt, Startup::Decisao::Encerrar, 1, {MsgSessao}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        // The cases share one test, so the globals are reset per case and not only by SetUp.
        reiniciaGlobais();
        TestProgramFolder folder;
        // Another terminal's row first would be wrong: the terminal is the first row.
        folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, LOCKUM_APP) VALUES (5, %1)")
                                        .arg(caso.lockum ? QString::number(*caso.lockum) : QStringLiteral("NULL")));
        // The path comes from Startup itself, so the test contends for the very file the start
        // locks. The QLockFile is released when it goes out of scope at the end of each case.
        QLockFile outra(Startup::caminhoTravaNFCe());
        if (caso.outraNFCe) {
            // tryLock(0) gives up at once instead of waiting, so a lock left over from elsewhere
            // fails the case here rather than hanging it.
            ASSERT_TRUE(outra.tryLock(0));
        }
        // Created before the Startup, so every message box the start raises is recorded rather
        // than shown.
        ScriptedDialogService dialogs;
        const QStringList antes = arquivosDe(folder.path());
        Startup startup(caso.args);
        EXPECT_EQ(startup.decide(), caso.decisao);
        EXPECT_EQ(globais().ModoNFCe, caso.modo);
        EXPECT_EQ(dialogs.messageTexts(), caso.mensagens);
        for (const auto &call : dialogs.calls()) {
            EXPECT_EQ(call.caption, QStringLiteral("Atenção"));
            EXPECT_EQ(call.icon, corvane::ui::MessageIcon::Error);
        }
        // Only a run in NFC-e mode keeps holding the lock. For example, "first start" is Executar
        // and mode 1, so true; "/nf" is Executar and mode 0, so false; every Encerrar row is
        // false.
        const bool nfce = caso.decisao == Startup::Decisao::Executar && caso.modo == 1;
        EXPECT_EQ(startup.seguraTravaNFCe(), nfce);
        if (caso.decisao == Startup::Decisao::Executar) {
            EXPECT_EQ(globais().TituloAplicacao,
                      QString::fromLatin1(caso.modo == 1 ? Startup::TituloNFCe : Startup::TituloComprovante));
        } else {
            // A refused instance changes nothing.
            EXPECT_EQ(arquivosDe(folder.path()), antes);
        }
    }
}

// Two real processes: the child takes the NFC-e lock as the first instance; the parent then
// starts as the second instance.
TEST_F(StartupTest, SecondNFCeInstanceInAnotherProcess)
{
    // In the child role, the arguments carry --corvane-first-instance followed by the program
    // folder to use.
    const QStringList args = QCoreApplication::arguments();
    const int papel = args.indexOf(QStringLiteral("--corvane-first-instance"));
    // Child side. It takes the lock as the first instance, prints PRONTO, then holds the lock
    // until the parent creates the file "parar" or 60 s pass. It returns normally, so its gtest
    // run exits with 0.
    if (papel >= 0) {
        const QString pasta = args.value(papel + 1);
        corvane::setProgramFolder(pasta);
        Startup primeira({QStringLiteral("CorvanePDV")});
        ASSERT_EQ(primeira.decide(), Startup::Decisao::Executar);
        ASSERT_TRUE(primeira.seguraTravaNFCe());
        // Printed only once the lock is held; the parent waits for this line before its own start,
        // so the order of the two starts is fixed.
        fputs("PRONTO\n", stdout);
        fflush(stdout);
        QElapsedTimer relogio;
        relogio.start();
        // Polls every 20 ms. The lock stays held for as long as this process runs.
        while (!QFile::exists(pasta + QStringLiteral("/parar")) && relogio.elapsed() < 60000)
            QThread::msleep(20);
        return;
    }

    // LOCKUM_APP 1 expects a receipt-mode run; 0 expects the start to end.
    for (const int lockum : {1, 0}) {
        SCOPED_TRACE(lockum);
        reiniciaGlobais();
        TestProgramFolder folder;
        folder.exec(folder.local(),
                    QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, LOCKUM_APP) VALUES (1, %1)").arg(lockum));
        // The child is this test binary, filtered to this same test, running in the first-instance
        // role.
        QProcess primeira;
        // Separate channels keep stderr out of the bytes searched for PRONTO.
        primeira.setProcessChannelMode(QProcess::SeparateChannels);
        primeira.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=StartupTest.SecondNFCeInstanceInAnotherProcess"),
                        QStringLiteral("--corvane-first-instance"), folder.path()});
        QByteArray saida;
        QElapsedTimer relogio;
        relogio.start();
        // Stops on the marker, after 30 s, or when the child exits early; each turn waits up to
        // 100 ms for output.
        while (!saida.contains("PRONTO") && relogio.elapsed() < 30000 && primeira.state() != QProcess::NotRunning) {
            primeira.waitForReadyRead(100);
            saida += primeira.readAllStandardOutput();
        }
        // The child's output is printed on failure to show why it never got ready.
        ASSERT_TRUE(saida.contains("PRONTO")) << saida.toStdString();

        {
            // The inner scope destroys the second Startup and its dialog service before the child
            // is told to stop.
            ScriptedDialogService dialogs;
            Startup segunda({QStringLiteral("CorvanePDV")});
            if (lockum == 1) {
                EXPECT_EQ(segunda.decide(), Startup::Decisao::Executar);
                EXPECT_EQ(globais().ModoNFCe, 0);
                EXPECT_EQ(dialogs.messageTexts(), QStringList{MsgLockum});
            } else {
                EXPECT_EQ(segunda.decide(), Startup::Decisao::Encerrar);
                EXPECT_EQ(dialogs.messageTexts(), QStringList{MsgSessao});
            }
            // Neither outcome makes the second instance a holder of the lock.
            EXPECT_FALSE(segunda.seguraTravaNFCe());
        }

        // Creating the file is the child's signal to return and release the lock.
        QFile parar(folder.path() + QStringLiteral("/parar"));
        ASSERT_TRUE(parar.open(QIODevice::WriteOnly));
        parar.close();
        ASSERT_TRUE(primeira.waitForFinished(30000));
        // Any output left unread is added to the failure message.
        EXPECT_EQ(primeira.exitCode(), 0) << (saida + primeira.readAll()).toStdString();

        // With the first instance gone, the next start is the NFC-e instance again.
        ScriptedDialogService dialogs;
        // The child's lock ended with its process, so this start takes the lock and asks nothing.
        Startup depois({QStringLiteral("CorvanePDV")});
        EXPECT_EQ(depois.decide(), Startup::Decisao::Executar);
        EXPECT_EQ(globais().ModoNFCe, 1);
        EXPECT_TRUE(dialogs.calls().isEmpty());
    }
}

TEST_F(StartupTest, DatabaseFailureTellsAndEndsWithNoWindow)
{
    TestProgramFolder folder;
    // Without the local database file, the connection made during creation fails.
    QFile::remove(folder.localDatabasePath());
    ScriptedDialogService dialogs;
    QStringList textos;
    // Records the message label of each TfrmDialog shown and accepts it, so the failure message
    // can be compared.
    dialogs.setDefaultFormHandler([&textos](QDialog &form) {
        if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
            textos << d->lb_mensagem()->text();
        return int(QDialog::Accepted);
    });
    Startup startup({QStringLiteral("CorvanePDV")});
    // No lock is held, so decide does not need the database and runs; the failure appears only in
    // cria.
    ASSERT_EQ(startup.decide(), Startup::Decisao::Executar);
    EXPECT_FALSE(startup.cria());
    EXPECT_EQ(textos,
              QStringList{QStringLiteral("Não foi possível conectar ao banco de dados local!\r\n O sistema será finalizado!")});
    // A failed creation leaves none of the global windows set.
    EXPECT_EQ(frmPrincipal, nullptr);
    EXPECT_EQ(frmStatus, nullptr);
    EXPECT_EQ(corvane::ui::frmMsg_Operador, nullptr);
    EXPECT_EQ(frmmodulo, nullptr);
    EXPECT_EQ(startup.principal(), nullptr);
    EXPECT_EQ(janelasVisiveis(), 0);
    // The whole start ends with the failure code and nothing left running.
    reiniciaGlobais();
    Startup outra({QStringLiteral("CorvanePDV"), QStringLiteral("/nf")});
    EXPECT_EQ(outra.executa(), 1);
    EXPECT_EQ(janelasVisiveis(), 0);
}

// A second start whose database cannot be read ends like a failed connection, and writes
// nothing.
TEST_F(StartupTest, SecondStartWithAnUnreadableDatabaseEnds)
{
    TestProgramFolder folder;
    QFile::remove(folder.localDatabasePath());
    // With the lock held, the start has to read LOCKUM_APP, which the missing database cannot
    // give.
    QLockFile outra(Startup::caminhoTravaNFCe());
    ASSERT_TRUE(outra.tryLock(0));
    ScriptedDialogService dialogs;
    QStringList textos;
    dialogs.setDefaultFormHandler([&textos](QDialog &form) {
        if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
            textos << d->lb_mensagem()->text() + QLatin1Char('|') + d->windowTitle();
        return int(QDialog::Accepted);
    });
    const QStringList antes = arquivosDe(folder.path());
    Startup startup({QStringLiteral("CorvanePDV")});
    EXPECT_EQ(startup.decide(), Startup::Decisao::Encerrar);
    EXPECT_EQ(textos, QStringList{QStringLiteral("Não foi possível conectar ao banco de dados local!\r\n"
                                                 " O sistema será finalizado!|Corvane")});
    // The refused start created nothing in the folder, not even a database file.
    EXPECT_EQ(arquivosDe(folder.path()), antes);
}

// The last guard: an error escaping an action is logged and told; a silent abort is neither.
TEST_F(StartupTest, ProtegidoLogsAndTellsWhatEscapes)
{
    TestProgramFolder folder;
    ScriptedDialogService dialogs;
    QStringList textos;
    dialogs.setDefaultFormHandler([&textos](QDialog &form) {
        if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
            textos << d->lb_mensagem()->text();
        return int(QDialog::Accepted);
    });
    // Told even while the companion module drives a visible sale screen.
    globais().ModuloAtivado = true;
    QWidget venda;
    venda.show();
    globais().frmVenda = &venda;

    // protegido returns false whenever something escapes the action and true when nothing does.
    EXPECT_FALSE(protegido(QStringLiteral("Ao mostrar a janela"), [] { throw std::runtime_error("falhou"); }));
    // SilentAbort also returns false, but adds neither a message nor a log line; hence two texts
    // and two log lines, not three.
    EXPECT_FALSE(protegido(QStringLiteral("Ao sair"), [] { throw corvane::ui::SilentAbort(); }));
    // A thrown value that is not a std::exception is reported as "erro desconhecido".
    EXPECT_FALSE(protegido(QStringLiteral("Ao contar"), [] { throw 42; }));
    EXPECT_TRUE(protegido(QStringLiteral("Ao nada"), [] {}));
    EXPECT_EQ(textos,
              QStringList({mensagemErroInesperado(QStringLiteral("Ao mostrar a janela"), QStringLiteral("falhou")),
                           mensagemErroInesperado(QStringLiteral("Ao contar"), QStringLiteral("erro desconhecido"))}));
    QFile log(folder.path() + QStringLiteral("/logPDV.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is read as Latin-1 and split on CRLF; empty pieces are dropped, so a final CRLF adds
    // no line.
    const QStringList linhas = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas.at(0).endsWith(QStringLiteral("] : Ao mostrar a janela: falhou")));
    EXPECT_TRUE(linhas.at(1).endsWith(QStringLiteral("] : Ao contar: erro desconhecido")));
}

// An error escaping an event handler is caught at the delivery, logged and told.
TEST_F(StartupTest, EventHandlerErrorsAreCaughtAtTheDelivery)
{
    // Throws a DatabaseError only for a User event; every other event takes QObject's normal path.
    class Falha : public QObject
    {
    protected:
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                throw corvane::db::DatabaseError(QStringLiteral("conexão perdida"));
            return QObject::event(e);
        }
    };
    TestProgramFolder folder;
    ScriptedDialogService dialogs;
    QStringList textos;
    dialogs.setDefaultFormHandler([&textos](QDialog &form) {
        if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
            textos << d->lb_mensagem()->text();
        return int(QDialog::Accepted);
    });
    Falha alvo;
    QEvent evento(QEvent::User);
    // notify lets the handler's exception escape to entregaProtegida, which catches it, returns
    // false and reports it under "Erro na aplicação".
    EXPECT_FALSE(AplicacaoPDV::entregaProtegida(
        [&] { return QCoreApplication::instance()->notify(&alvo, &evento); }));
    EXPECT_EQ(textos, QStringList{mensagemErroInesperado(QStringLiteral("Erro na aplicação"),
                                                         QStringLiteral("conexão perdida"))});
    QFile log(folder.path() + QStringLiteral("/logPDV.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(log.readAll()).contains(QStringLiteral("] : Erro na aplicação: conexão perdida")));
}

TEST(TfrmMsg_OperadorTest, ShowingWaitsAndHidingLeavesNoPointer)
{
    // The checks below read the application's override cursor, so none may be set beforehand.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        corvane::ui::TfrmMsg_Operador aviso;
        EXPECT_EQ(aviso.windowTitle(), QStringLiteral("Mensagem ao Operador"));
        EXPECT_EQ(aviso.size(), QSize(349, 112));
        aviso.show();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        aviso.hide();
        // Hiding leaves an override in place but changes it to a blank cursor; it does not pop it.
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        aviso.show();
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Destroying the window removes every override it set, so the cursor stack is empty again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The running program keeps its heap between notes (platform/core/memoria.h): its start-up sets
// the allocator before the windows and the database.
TEST_F(StartupTest, CreationSetsTheAllocatorToKeepTheHeap)
{
    reiniciaGlobais();
    TestProgramFolder folder;
    // The creation tests insert a terminal row with CAIXA_ALOGIN 1 before cria.
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, CAIXA_ALOGIN) VALUES (1, 1)"));
    ScriptedDialogService dialogs;
    Startup startup(QStringList{QStringLiteral("CorvanePDV")});
    ASSERT_EQ(startup.decide(), Startup::Decisao::Executar);
    ASSERT_TRUE(startup.cria());
    // heapGuardado reports whether creation applied the allocator setting.
    EXPECT_TRUE(corvane::testes::heapGuardado());
}

// An update pass killed while downloading left its staging folder: the next start removes it
// (nothing installed was touched yet).
TEST_F(StartupTest, CreationRemovesTheStagingFolderOfAKilledUpdate)
{
    TestProgramFolder folder;
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, CAIXA_ALOGIN) VALUES (1, 1)"));
    // A hidden ".atualizacao-*" folder holding half a file, like one left by an interrupted
    // update.
    const QString preparo = folder.path() + QStringLiteral("/.atualizacao-Ab12Cd");
    QDir().mkpath(preparo);
    QFile parte(preparo + QStringLiteral("/arquivo"));
    ASSERT_TRUE(parte.open(QIODevice::WriteOnly));
    parte.write("metade de um arquivo");
    parte.close();
    ScriptedDialogService dialogs;
    Startup startup(QStringList{QStringLiteral("CorvanePDV")});
    ASSERT_EQ(startup.decide(), Startup::Decisao::Executar);
    ASSERT_TRUE(startup.cria());
    // cria removes the whole staging folder, not only its contents.
    EXPECT_FALSE(QFileInfo::exists(preparo));
}

TEST_F(StartupTest, CreationShowsTheMainWindowOfTheMode)
{
    for (const bool comprovante : {false, true}) {
        SCOPED_TRACE(comprovante);
        reiniciaGlobais();
        TestProgramFolder folder;
        folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, CAIXA_ALOGIN) VALUES (1, 1)"));
        // Three offline notes dated 8, 7 and 6 days ago, plus one 9 days old with OFFLINE 0, which
        // the count below leaves out.
        folder.exec(folder.local(),
                    QStringLiteral("INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('a', CURRENT_DATE - 8, 1);"
                                   "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('b', CURRENT_DATE - 7, 1);"
                                   "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('c', CURRENT_DATE - 6, 1);"
                                   "INSERT INTO CUPOM (CODIGO, DATA, OFFLINE) VALUES ('d', CURRENT_DATE - 9, 0)"));
        ScriptedDialogService dialogs;
        QStringList args{QStringLiteral("CorvanePDV")};
        if (comprovante)
            args << QStringLiteral("/nf");
        Startup startup(args);
        ASSERT_EQ(startup.decide(), Startup::Decisao::Executar);
        ASSERT_TRUE(startup.cria());
        ASSERT_NE(frmPrincipal, nullptr);
        ASSERT_NE(frmStatus, nullptr);
        ASSERT_NE(corvane::ui::frmMsg_Operador, nullptr);
        ASSERT_EQ(frmmodulo, startup.modulo());
        // cria builds the windows but shows none; only mostra shows the main window.
        EXPECT_EQ(janelasVisiveis(), 0);
        EXPECT_EQ(corvane::ui::frmMsg_Operador->lb_msg()->text(), QStringLiteral("Aguarde"));
        // Each button is looked up by name; a null pointer names the one that is missing.
        for (const char *nome : {"Vendas", "Config", "btnRel", "btnAtualizador", "btnSair", "btnbackup", "btn_baixa"})
            EXPECT_NE(frmPrincipal->botao(QString::fromLatin1(nome)), nullptr) << nome;
        EXPECT_EQ(frmPrincipal->botao(QStringLiteral("Config"))->text(), QStringLiteral("NFC-e Vendas"));

        startup.mostra();
        EXPECT_TRUE(frmPrincipal->isVisible());
        EXPECT_EQ(frmPrincipal->Panel1()->text(),
                  comprovante ? QStringLiteral("Aplicativo Emissor de Comprovante ( Frente de Caixa)")
                              : QStringLiteral("Aplicativo Emissor de NFC-e ( Frente de Caixa)"));
        EXPECT_EQ(frmPrincipal->windowTitle(),
                  QString::fromLatin1(comprovante ? Startup::TituloComprovante : Startup::TituloNFCe));
        // Notes dated 7 and 8 days ago count; 6 days ago does not.
        EXPECT_EQ(frmPrincipal->lblAlertaContingencia()->text(),
                  QStringLiteral("Atenção! 2 notas estão em contingencia e sem enviar!"));
        // The sale's count of unsent notes reaches the same line.
        corvane::sale::nfce::avisaContingencias(3);
        EXPECT_EQ(frmPrincipal->lblAlertaContingencia()->text(),
                  QStringLiteral("Atenção! 3 notas estão em contingencia e sem enviar!"));
        // Sets the count back to the 2 the database gave.
        corvane::sale::nfce::avisaContingencias(2);

        // Closing asks first; only a confirmed answer closes.
        QString pergunta;
        // The queued answer is Rejected, so the close question is refused and the window stays
        // open.
        dialogs.queueForm([&pergunta](QDialog &form) {
            pergunta = static_cast<corvane::ui::TfrmDialog &>(form).lb_mensagem()->text();
            return int(QDialog::Rejected);
        });
        frmPrincipal->botao(QStringLiteral("btnSair"))->click();
        EXPECT_EQ(pergunta, QStringLiteral("Confirma o fechamento do Sistema?"));
        EXPECT_TRUE(frmPrincipal->isVisible());
        // The next question is accepted, so close() goes through.
        dialogs.queueForm([](QDialog &) { return int(QDialog::Accepted); });
        frmPrincipal->close();
        EXPECT_FALSE(frmPrincipal->isVisible());
    }
}

} // namespace

namespace {

// Whether the process `pid` waits in its event loop with SIGTERM handled: it catches the signal
// and its main thread sleeps in poll (it was started with SIGTERM ignored, so a signal sent
// before its handler is in place is lost, never fatal).
bool esperaNoLaco(qint64 pid)
{
    // Returns false when the /proc entry cannot be opened, for example once the process has ended.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    bool trata = false;
    for (const QByteArray &linha : status.readAll().split('\n'))
        if (linha.startsWith("SigCgt:"))
            trata = (linha.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    QFile espera(QStringLiteral("/proc/%1/wchan").arg(pid));
    // A wchan containing "poll" means the main thread sleeps in a poll call, as it does when
    // waiting in the event loop.
    return trata && espera.open(QIODevice::ReadOnly) && espera.readAll().contains("poll");
}

} // namespace

// The installed program itself, on the demo's databases, offscreen: asked to end as the system
// asks it (SIGTERM), it ends with status 0 — what holds a connection is released before the
// application and its database driver go, nothing faults on the way out.
TEST(ProgramaInstalado, EndsWithStatusZero)
{
    TestProgramFolder folder(true);
    folder.applyDemoData();
    QProcess programa;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The child's program folder is the test folder, and it draws offscreen with no display.
    ambiente.insert(QStringLiteral("CORVANE_PDV_HOME"), folder.path());
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    programa.setProcessEnvironment(ambiente);
    programa.setProcessChannelMode(QProcess::MergedChannels);
    // The modifier runs in the child before the program starts, so SIGTERM is ignored from the
    // very start.
    programa.setChildProcessModifier([] { ::signal(SIGTERM, SIG_IGN); });
    programa.start(QStringLiteral(CORVANE_BINARY_DIR "/src/CorvanePDV"), {});
    ASSERT_TRUE(programa.waitForStarted(60000));

    // Until the program ends, SIGTERM once it handles it (again now and then: a signal that
    // reached it before its handler was in place was ignored).
    QElapsedTimer relogio;
    relogio.start();
    int enviados = 0;
    while (programa.state() != QProcess::NotRunning && relogio.elapsed() < 240000) {
        // Sends at most one signal per 5 s, and only while the program waits handling SIGTERM. For
        // example, after 2 sends the next one waits until 10000 ms have passed.
        if (esperaNoLaco(programa.processId()) && relogio.elapsed() > enviados * 5000) {
            ::kill(pid_t(programa.processId()), SIGTERM);
            ++enviados;
        }
        // Waits up to 200 ms per turn, so the loop notices the exit quickly.
        programa.waitForFinished(200);
    }
    const QByteArray saida = programa.readAll();
    ASSERT_EQ(programa.state(), QProcess::NotRunning) << saida.toStdString();
    EXPECT_GT(enviados, 0);
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    EXPECT_EQ(programa.exitCode(), 0) << saida.toStdString();
    QFile log(folder.path() + QStringLiteral("/logPDV.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // 15 is SIGTERM's number on Linux; the program logs which signal ended it.
    EXPECT_TRUE(log.readAll().contains("Aplicativo encerrado pelo sinal 15"));
}

// The program's end once the sale screen made the run's NFC-e object over the data module (the
// child process is this test program in the role of the till, ended as its event loop ends):
// it ends with status 0, nothing left to go after the application and its database driver.
TEST(ProgramaInstalado, EndsWithStatusZeroAfterTheNFCeObjectWasMade)
{
    // In the child role, the argument after --corvane-end-child is the program folder.
    const QStringList args = QCoreApplication::arguments();
    const int papel = args.indexOf(QStringLiteral("--corvane-end-child"));
    if (papel >= 0) {
        corvane::setProgramFolder(args.value(papel + 1));
        // As the program's main does, before anything opens the database.
        ComposicaoPrograma composicao;
        // The composition is made before Startup, which is given its environment.
        composicao.compoe();
        ScriptedDialogService dialogs;
        bool feito = false;
        // Runs once the event loop of executa is turning. It records whether the NFC-e program
        // object exists by then and ends the loop with 0.
        QTimer::singleShot(0, [&feito, &composicao] {
            feito = composicao.ambiente().nfcePrograma() != nullptr;
            QCoreApplication::exit(0);
        });
        Startup startup({QStringLiteral("CorvanePDV")}, &composicao.ambiente());
        // executa returns the loop's exit code, 0 from the timer above.
        EXPECT_EQ(startup.executa(), 0);
        EXPECT_TRUE(feito);
        return;
    }

    TestProgramFolder folder;
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, CAIXA_ALOGIN, FORMAS_PGTO) "
                                               "VALUES (1, 1, '1')"));
    QProcess filho;
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ProgramaInstalado.EndsWithStatusZeroAfterTheNFCeObjectWasMade"),
                 QStringLiteral("--corvane-end-child"), folder.path()});
    ASSERT_TRUE(filho.waitForFinished(240000));
    const QByteArray saida = filho.readAll();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    // A filter that matched no test would also exit with 0, so the summary line proves the child's
    // test ran and passed.
    EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
}

// Notes carry the system's offset in dhEmi: one outside Brazil's is told at start-up and logged.
TEST(StartupFusoHorario, OffsetsOutsideBrazilAreTold)
{
    // Offsets from -2 to -5 hours give no warning; each other offset gives one naming it as
    // UTC±hh:mm.
    const struct
    {
        int horas;
        const char *fuso; // nullptr: no warning
    } casos[] = {
        {-3, nullptr}, {-2, nullptr}, {-4, nullptr}, {-5, nullptr},
        {0, "UTC+00:00"}, {-1, "UTC-01:00"}, {-6, "UTC-06:00"}, {1, "UTC+01:00"},
    };
    for (const auto &c : casos) {
        // Takes seconds: -6 hours is -21600, which yields "UTC-06:00".
        const QString aviso = Startup::AvisoFusoHorario(c.horas * 3600);
        if (!c.fuso) {
            EXPECT_TRUE(aviso.isEmpty()) << c.horas;
            continue;
        }
        EXPECT_TRUE(aviso.startsWith(QStringLiteral("O fuso horário do sistema é ") + QLatin1String(c.fuso)))
            << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(QStringLiteral("fora dos fusos do Brasil"))) << c.horas;
    }
}
