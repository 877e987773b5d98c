// The data module's creation on the demo database: open the local connection, read the
// terminal's parameters and the shop settings into the program-wide values, close. Measured
// warm (the engine already loaded in the process) and cold (a new process, as the program
// starts: application object, embedded engine and the whole creation). And the program itself,
// from a new process to its login window shown: the same start-up the till's main runs (the
// application, the registered windows, the single-instance rule, the data module, the payment
// forms), ended the moment the login window appears.
#include "app/ambienteprograma.h"
#include "app/aplicacao.h"
#include "app/globais.h"
#include "app/startup.h"
#include "app/tfrmsenha.h"
#include "backoffice/registro.h"
#include "sale/ui/registro.h"
#include "app/tfrmmodulo.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

// A program folder with the demo's local database, made once for the whole run.
QString programaDemo()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString pdv = dir.path() + QStringLiteral("/PDV");
        QDir().mkpath(pdv + QStringLiteral("/BD"));
        corvane::setProgramFolder(pdv);
        QString error;
        const QString banco = pdv + QStringLiteral("/BD/DATPDV.FDB");
        if (!corvane::db::prepareFirebirdEnvironment(QString(), &error)
            || !corvane::db::createDatabase(banco, QStringLiteral(CORVANE_DB_DIR "/local"), &error)
            || !corvane::db::runScripts(banco, QStringLiteral(CORVANE_DB_DIR "/demo/local"), &error)) {
            std::fprintf(stderr, "demo database: %s\n", qPrintable(error));
            std::exit(1);
        }
        return pdv;
    }();
    return folder;
}

void BM_DataModuleCreate(benchmark::State &state)
{
    programaDemo();
    for (auto _ : state) {
        corvane::app::reiniciaGlobais();
        corvane::app::Tfrmmodulo modulo;
        if (!modulo.DataModuleCreate()) {
            state.SkipWithError("DataModuleCreate failed");
            break;
        }
        benchmark::DoNotOptimize(corvane::app::globais().CodCaixa);
    }
}
BENCHMARK(BM_DataModuleCreate)->Unit(benchmark::kMillisecond);

// The part of it that is the embedded engine's attachment alone.
void BM_OpenLocalConnection(benchmark::State &state)
{
    corvane::db::ConnectionSettings settings;
    settings.path = programaDemo() + QStringLiteral("/BD/DATPDV.FDB");
    for (auto _ : state) {
        {
            QSqlDatabase db = corvane::db::openDatabase(QStringLiteral("bench"), settings);
            if (!db.isOpen()) {
                state.SkipWithError("open failed");
                break;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }
}
BENCHMARK(BM_OpenLocalConnection)->Unit(benchmark::kMillisecond);

const char *const kCriacaoUnica = "--corvane-criacao-unica";

void BM_DataModuleCreateInANewProcess(benchmark::State &state)
{
    const QString pasta = programaDemo();
    for (auto _ : state) {
        QProcess processo;
        processo.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kCriacaoUnica), pasta});
        if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit
            || processo.exitCode() != 0) {
            state.SkipWithError("the new process failed");
            break;
        }
    }
}
BENCHMARK(BM_DataModuleCreateInANewProcess)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

const char *const kAteLogin = "--corvane-ate-login";

void BM_ProgramaAteJanelaDeLogin(benchmark::State &state)
{
    const QString pasta = programaDemo();
    for (auto _ : state) {
        QProcess processo;
        processo.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kAteLogin), pasta});
        if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit
            || processo.exitCode() != 0) {
            state.SkipWithError("the program did not reach its login window");
            break;
        }
    }
}
BENCHMARK(BM_ProgramaAteJanelaDeLogin)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Ends the process the moment a login window is shown.
class FimNoLogin : public QObject
{
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<corvane::app::TfrmLoginBase *>(o))
            ::_exit(0);
        return false;
    }
};

// The child of BM_ProgramaAteJanelaDeLogin: the till's main up to its login window.
int ateLogin(int argc, char **argv)
{
    qputenv("CORVANE_PDV_HOME", argv[2]);
    corvane::app::AplicacaoPDV app(argc, argv);
    FimNoLogin fim;
    app.installEventFilter(&fim);
    corvane::app::AmbientePrograma ambiente;
    corvane::sale::registrarJanelasVenda(ambiente);
    corvane::backoffice::registrarJanelasBackoffice(ambiente);
    corvane::app::Startup startup(QStringList{QCoreApplication::applicationFilePath()}, &ambiente);
    startup.executa();
    return 2; // ended without a login window
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kAteLogin) == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return ateLogin(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The child of BM_DataModuleCreateInANewProcess: one creation on the given program folder
    // (the Firebird root and lock folder come from the parent's environment).
    if (argc == 3 && qstrcmp(argv[1], kCriacaoUnica) == 0) {
        corvane::setProgramFolder(QString::fromLocal8Bit(argv[2]));
        corvane::app::Tfrmmodulo modulo;
        return modulo.DataModuleCreate() ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
