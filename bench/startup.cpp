// The data module's creation on the demo database: open the local connection, read the
// terminal's parameters and the shop settings into the program-wide values, close. Measured
// warm (the engine already loaded in the process) and cold (a new process, as the program
// starts: application object, embedded engine and the whole creation). And the program itself,
// from a new process to its login window shown: the very call the till's main makes
// (app/programa.h: the application, the platform's translation, the program's composition, the
// start-up), ended the moment the login window appears; beside it a bare Qt program, from a new
// process to a plain window of its own shown, and the ratio of the two (x_bare). Wall times follow
// the machine's load; BM_InstrucoesAteALogin counts both sides' instructions with callgrind,
// the figure that does not.
#include "app/globais.h"
#include "app/programa.h"
#include "app/tfrmsenha.h"
#include "app/tfrmmodulo.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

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
const char *const kJanelaNua = "--corvane-janela-nua";

// Wall milliseconds of `vezes` new processes of this program run with `argumento`, each to its
// end; 0 when one failed.
double iniciaProcessos(const char *argumento, int vezes)
{
    const QString pasta = programaDemo();
    double total = 0;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer relogio;
        relogio.start();
        QProcess processo;
        processo.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(argumento), pasta});
        if (!processo.waitForFinished(-1) || processo.exitStatus() != QProcess::NormalExit
            || processo.exitCode() != 0)
            return 0;
        total += double(relogio.nsecsElapsed()) / 1e6;
    }
    return total / vezes;
}

double g_janelaNuaMs = 0; // the bare program's start, the latest measured in this run

void BM_ProgramaAteJanelaDeLogin(benchmark::State &state)
{
    double ms = 0;
    for (auto _ : state) {
        ms = iniciaProcessos(kAteLogin, 1);
        if (ms <= 0) {
            state.SkipWithError("the program did not reach its login window");
            return;
        }
    }
    if (g_janelaNuaMs <= 0)
        g_janelaNuaMs = iniciaProcessos(kJanelaNua, 5); // not measured yet in this run
    state.counters["bare_ms"] = g_janelaNuaMs;
    state.counters["x_bare"] = g_janelaNuaMs > 0 ? ms / g_janelaNuaMs : 0;
}
BENCHMARK(BM_ProgramaAteJanelaDeLogin)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The bare side: a new process, the application object and a plain window shown.
void BM_JanelaNuaAteAparecer(benchmark::State &state)
{
    for (auto _ : state) {
        const double ms = iniciaProcessos(kJanelaNua, 1);
        if (ms <= 0) {
            state.SkipWithError("the bare program did not show its window");
            return;
        }
        g_janelaNuaMs = ms;
    }
}
BENCHMARK(BM_JanelaNuaAteAparecer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Instructions of one child run under callgrind, from its first to its last instruction; 0 when
// it could not run.
double instrucoesDoFilho(const char *argumento)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        return 0;
    QTemporaryDir pasta;
    const QString saida = pasta.path() + QStringLiteral("/callgrind.out");
    QProcess filho;
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + saida,
                           QCoreApplication::applicationFilePath(), QString::fromLatin1(argumento), programaDemo()});
    if (!filho.waitForFinished(-1) || filho.exitCode() != 0)
        return 0;
    QFile f(saida);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    double total = 0;
    while (!f.atEnd()) {
        const QByteArray linha = f.readLine().trimmed();
        if (linha.startsWith("totals:") || linha.startsWith("summary:"))
            total = qMax(total, linha.mid(linha.indexOf(':') + 1).trimmed().toDouble());
    }
    return total;
}

// Both starts' instructions (callgrind, each once): the figure that does not follow the load.
void BM_InstrucoesAteALogin(benchmark::State &state)
{
    double nossas = 0, nuas = 0;
    for (auto _ : state) {
        nossas = instrucoesDoFilho(kAteLogin);
        nuas = instrucoesDoFilho(kJanelaNua);
    }
    if (nossas <= 0 || nuas <= 0) {
        state.SkipWithError("valgrind's callgrind did not run");
        return;
    }
    state.counters["instrucoes_M"] = nossas / 1e6;
    state.counters["bare_instrucoes_M"] = nuas / 1e6;
    state.counters["x_bare_instrucoes"] = nossas / nuas;
}
BENCHMARK(BM_InstrucoesAteALogin)->Unit(benchmark::kSecond)->Iterations(1);

// Ends the process the moment a window of the kind `T` is shown.
template<typename T>
class FimAoMostrar : public QObject
{
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<T *>(o))
            ::_exit(0);
        return false;
    }
};

// Put on the application the moment main's call makes it.
void instalaFimNoLogin()
{
    qApp->installEventFilter(new FimAoMostrar<corvane::app::TfrmLoginBase>);
}

// The child of BM_ProgramaAteJanelaDeLogin: the till's main up to its login window.
int ateLogin(int argc, char **argv)
{
    qputenv("CORVANE_PDV_HOME", argv[2]);
    qAddPreRoutine(instalaFimNoLogin);
    // The program's own command line: its path alone, as a shortcut starts it.
    corvane::app::executaPrograma(1, argv);
    return 2; // ended without a login window
}

// The child of BM_JanelaNuaAteAparecer: a bare Qt program up to its window.
int janelaNua(int argc, char **argv)
{
    QApplication app(argc, argv);
    FimAoMostrar<QWidget> fim;
    app.installEventFilter(&fim);
    QWidget janela;
    janela.show();
    return app.exec() == 0 ? 2 : 3; // ended without showing it
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && (qstrcmp(argv[1], kAteLogin) == 0 || qstrcmp(argv[1], kJanelaNua) == 0)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return qstrcmp(argv[1], kAteLogin) == 0 ? ateLogin(argc, argv) : janelaNua(argc, argv);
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
