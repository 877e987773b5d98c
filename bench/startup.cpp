// The data module's creation on the demo database: open the local connection, read the
// terminal's parameters and the shop settings into the program-wide values, close.
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
