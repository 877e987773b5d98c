// corvane_atualiza_banco: brings an installed database's structure up to a model database
// built from today's scripts (scripts/run.sh upgrades the demo's databases with it).
//
//   corvane_atualiza_banco <installed database> <model database>
//
// Prints every step and what was kept as installed; exit status 0 when the database is up to
// the model, 1 when it failed (the database is then as it was), 2 on wrong usage. The
// Firebird root is FIREBIRD when set, otherwise the "Firebird" folder of the program folder
// (CORVANE_PDV_HOME, or the parent of the installed database's folder).
#include "app/upgrade/atualizacaobanco.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argumentos = app.arguments();
    QTextStream saida(stdout);
    QTextStream erro(stderr);
    if (argumentos.size() != 3) {
        erro << "Uso: corvane_atualiza_banco <banco instalado> <banco modelo>\n";
        return 2;
    }
    const QString instalado = QFileInfo(argumentos.at(1)).absoluteFilePath();
    const QString modelo = QFileInfo(argumentos.at(2)).absoluteFilePath();
    if (qEnvironmentVariableIsEmpty("CORVANE_PDV_HOME"))
        corvane::setProgramFolder(QFileInfo(QFileInfo(instalado).absolutePath()).absolutePath());
    QString falha;
    if (!corvane::db::prepareFirebirdEnvironment(QString(), &falha)) {
        erro << falha << '\n';
        return 1;
    }
    corvane::app::AtualizacaoBanco atualizacao;
    atualizacao.setRegistro([&saida](const QString &texto) {
        saida << texto << '\n';
        saida.flush();
    });
    const corvane::app::ResultadoAtualizacaoBanco r = atualizacao.executa(instalado, modelo);
    if (!r.ok) {
        erro << r.erro << '\n';
        return 1;
    }
    return 0;
}
