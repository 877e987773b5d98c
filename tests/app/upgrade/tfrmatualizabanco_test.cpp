// The upgrade window and the program's start: a model waiting in BD/Update is applied before
// the data module opens the database; a type the window does not know is refused.
#include "app/globais.h"
#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "app/startup.h"
#include "app/tfrmmodulo.h"
#include "app/tfrmprincipal.h"
#include "app/updater/tfrmupdater.h"
#include "app/upgrade/tfrmatualizabanco.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::app;
using corvane::test::TestProgramFolder;
using corvane::ui::ScriptedDialogService;

namespace {

QString logUpdate()
{
    QFile f(programPath(QStringLiteral("logUpdate.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

TEST(TfrmAtualizaBancoTest, TipoNaoInformadoEhRecusadoSemTocarNoBanco)
{
    reiniciaGlobais();
    TestProgramFolder pasta;
    ScriptedDialogService dialogs;
    QStringList mensagens;
    // Every dialog the window raises is answered Accepted and its text is kept, so the test can
    // check that exactly one message was shown and what it said.
    dialogs.setDefaultFormHandler([&mensagens](QDialog &form) {
        mensagens << static_cast<corvane::ui::TfrmDialog &>(form).lb_mensagem()->text();
        return int(QDialog::Accepted);
    });
    TfrmAtualizaBanco janela;
    EXPECT_EQ(janela.Tipo(), QStringLiteral("NONE"));
    // With the type left at its default "NONE", the run should write the log line about a missing
    // type and show one message quoting "NONE". It should also leave result() at 0 and atualizou()
    // false.
    janela.ExecutarComparer();
    EXPECT_TRUE(logUpdate().contains(QStringLiteral("] : Nao foi especificado o tipo. Ir\xE1 dar erro.")))
        << logUpdate().toStdString();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens.first().contains(QStringLiteral("\"NONE\""))) << mensagens.first().toStdString();
    EXPECT_EQ(janela.result(), 0);
    EXPECT_FALSE(janela.atualizou());

    // The progress handler still works on a refused window: position 1 of 2 gives the 50% text on
    // pnl1.
    janela.Comparador2ProgressUpdate(1, 2);
    EXPECT_EQ(janela.pnl1()->text(), QStringLiteral("Atualizando banco... 50%"));
}

// A failure of the upgrade itself is told and logged, and the window stays for the operator.
TEST(TfrmAtualizaBancoTest, FalhaEhDitaERegistradaEAJanelaFica)
{
    reiniciaGlobais();
    TestProgramFolder pasta;
    ScriptedDialogService dialogs;
    QStringList mensagens;
    dialogs.setDefaultFormHandler([&mensagens](QDialog &form) {
        mensagens << static_cast<corvane::ui::TfrmDialog &>(form).lb_mensagem()->text();
        return int(QDialog::Accepted);
    });
    // BancoEmUso is a replaceable static function; here the database is reported as not in use, so
    // the run goes on to look for the model. The original is saved and put back right after the
    // run, before any assertion can end the test, so later tests see it unchanged.
    const auto emUso = TfrmAtualizaBanco::BancoEmUso;
    TfrmAtualizaBanco::BancoEmUso = [](const QString &) { return false; };
    TfrmAtualizaBanco janela;
    janela.setTipo(QStringLiteral("PDV"));
    janela.ExecutarComparer(); // no model in BD/Update
    TfrmAtualizaBanco::BancoEmUso = emUso;
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens.first().startsWith(QStringLiteral("Erro na atualização do banco de dados: \r\n")));
    // The failure text names datpdvnovo.fdb, the model the PDV type looks for under BD/Update. The
    // same name must also reach the log.
    EXPECT_TRUE(mensagens.first().contains(QStringLiteral("datpdvnovo.fdb"))) << mensagens.first().toStdString();
    EXPECT_TRUE(logUpdate().contains(QStringLiteral("datpdvnovo.fdb"))) << logUpdate().toStdString();
    EXPECT_EQ(janela.result(), 0);
    EXPECT_FALSE(janela.atualizou());
}

// The composition of the program: a new model brought by an update is applied at start, with
// no connection of the program open on the database yet, and the updater is installed.
TEST(TfrmAtualizaBancoTest, InicioAplicaOModeloPendenteAntesDoModuloDeDadosEInstalaOAtualizador)
{
    reiniciaGlobais();
    TestProgramFolder pasta;
    // A seeded PARAMETROS row lets the test check that the upgrade keeps existing data: the count
    // must still be 1 afterwards.
    pasta.exec(pasta.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, CAIXA_ALOGIN) VALUES (1, 1)"));
    // The next release: today's database (the tests' template, built from today's scripts) and
    // one script more, recorded as the scripts are.
    const QString scripts = pasta.path() + QStringLiteral("/scripts");
    QDir().mkpath(scripts);
    QFile novo(scripts + QStringLiteral("/999_proxima_versao.sql"));
    ASSERT_TRUE(novo.open(QIODevice::WriteOnly));
    // The extra script adds a table and a column with default 'S', then records itself in
    // VERSAO_BANCO. The test later checks the log for the new table and VERSAO_BANCO for this
    // record.
    novo.write("CREATE TABLE PROXIMA_VERSAO (ID INTEGER NOT NULL, CONSTRAINT PK_PROXIMA_VERSAO PRIMARY KEY (ID));\n"
               "ALTER TABLE PARAMETROS ADD NOVO_PARAMETRO VARCHAR(10) DEFAULT 'S';\nCOMMIT;\n"
               "INSERT INTO VERSAO_BANCO (SCRIPT) VALUES ('999_proxima_versao.sql');\nCOMMIT;\n");
    novo.close();
    // The model sits where the window looks for a pending one, under the same file name the
    // failure test expects.
    const QString modelo = pasta.path() + QStringLiteral("/BD/Update/datpdvnovo.fdb");
    QDir().mkpath(QFileInfo(modelo).absolutePath());
    ASSERT_TRUE(QFile::copy(TestProgramFolder::localTemplate(), modelo));
    // The copy is made owner-readable and writable so runScripts can alter it, whatever
    // permissions the template had.
    QFile::setPermissions(modelo, QFile::ReadOwner | QFile::WriteOwner);
    QString erro;
    ASSERT_TRUE(db::runScripts(modelo, scripts, &erro)) << erro.toStdString();
    // The fixture's own connection is what a running till would hold: let it go.
    QSqlDatabase::database(pasta.local().connectionName(), false).close();

    // The mandatory-update flag is what makes the updater open once the main window shows. The CFG
    // folder is created before save() so the file can be written.
    IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    ini.writeInteger(QStringLiteral("Atualizacao"), QStringLiteral("Obrigatoria"), 1);
    QDir().mkpath(programPath(QStringLiteral("CFG")));
    ASSERT_TRUE(ini.save());

    ScriptedDialogService dialogs;
    QStringList ordem;
    // The handler records the order in which windows appear. For the upgrade window it also notes
    // whether frmmodulo already exists, then runs the comparer itself and returns its result. The
    // updater is only recorded and rejected.
    dialogs.setDefaultFormHandler([&ordem](QDialog &form) {
        if (auto *banco = qobject_cast<TfrmAtualizaBanco *>(&form)) {
            ordem << QStringLiteral("banco %1, módulo %2")
                         .arg(banco->Tipo(), frmmodulo ? QStringLiteral("aberto") : QStringLiteral("fechado"));
            banco->ExecutarComparer();
            return banco->result();
        }
        if (qobject_cast<TFrmUpdater *>(&form)) {
            ordem << QStringLiteral("atualizador");
            return int(QDialog::Rejected);
        }
        if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
            ordem << d->lb_mensagem()->text();
        return int(QDialog::Accepted);
    });
    // The updater is unregistered before the start, so the check that it is registered proves that
    // startup installed it. It is removed again at the end for later tests.
    corvane::ui::Janelas::remover(QStringLiteral("TFrmUpdater"));
    {
        Startup startup({QStringLiteral("CorvanePDV")});
        ASSERT_EQ(startup.decide(), Startup::Decisao::Executar);
        ASSERT_TRUE(startup.cria());
        ASSERT_FALSE(ordem.isEmpty());
        // The upgrade window must come first, while frmmodulo is still null. This shows the model
        // is applied before the data module opens the database.
        EXPECT_EQ(ordem.first(), QStringLiteral("banco PDV, módulo fechado"));
        // Once applied, the model file is gone from BD/Update.
        EXPECT_FALSE(QFileInfo::exists(modelo));
        EXPECT_TRUE(corvane::ui::Janelas::registrada(QStringLiteral("TFrmUpdater")));
        {
            db::Transaction t(pasta.local());
            QSqlQuery q(pasta.local());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), MAX(NOVO_PARAMETRO) FROM PARAMETROS")));
            ASSERT_TRUE(q.next());
            // The one seeded row survives the upgrade.
            EXPECT_EQ(q.value(0).toInt(), 1);
            QSqlQuery v(pasta.local());
            ASSERT_TRUE(v.exec(QStringLiteral("SELECT COUNT(*) FROM VERSAO_BANCO WHERE SCRIPT = '999_proxima_versao.sql'")));
            ASSERT_TRUE(v.next());
            EXPECT_EQ(v.value(0).toInt(), 1);
        }
        EXPECT_TRUE(logUpdate().contains(QStringLiteral("Criando tabela PROXIMA_VERSAO")));

        // The mandatory update opens the updater as the main window shows.
        startup.mostra();
        QElapsedTimer relogio;
        relogio.start();
        // The updater opens after the main window shows, so events are pumped in 50 ms slices for
        // up to 10 s until the handler records it.
        while (!ordem.contains(QStringLiteral("atualizador")) && relogio.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(ordem.contains(QStringLiteral("atualizador"))) << ordem.join(QLatin1Char('\n')).toStdString();
        // The main window is hidden before the scope ends and globals are reset.
        frmPrincipal->hide();
    }
    corvane::ui::Janelas::remover(QStringLiteral("TFrmUpdater"));
    reiniciaGlobais();
}

} // namespace
