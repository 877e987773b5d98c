// corvane_atualiza_banco: brings an installed database's structure up to a model database.
//
//   corvane_atualiza_banco <installed database> <model database>
//   corvane_atualiza_banco <installed database> --scripts <scripts folder>
//
// The second form is the demo's (scripts/run.sh): when the installed database's recorded
// schema version (VERSAO_BANCO) lacks one of the folder's numbered scripts, or the database
// predates the version table, a model is built from the folder beside the database, the
// database is brought up to it and the model removed; otherwise nothing is done.
//
// Prints every step and what was kept as installed; exit status 0 when the database is up to
// the model, 1 when it failed (the database is then as it was, or, when the backup of a killed
// upgrade could not be put back, left to the next run, no other program working on it), 2 on
// wrong usage. Every run
// first undoes an upgrade that was killed (atualizacaobanco.h) and leaves the database open to
// every program, also when it finds nothing to do; one run of a database at a time, a second
// one started meanwhile is refused (exit status 1). The
// Firebird root is FIREBIRD when set, otherwise the "Firebird" folder of the program folder
// (CORVANE_PDV_HOME, or the parent of the installed database's folder).
#include "app/upgrade/atualizacaobanco.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argumentos = app.arguments();
    QTextStream saida(stdout);
    QTextStream erro(stderr);
    const bool porScripts = argumentos.size() == 4 && argumentos.at(2) == QLatin1String("--scripts");
    if (argumentos.size() != 3 && !porScripts) {
        erro << "Uso: corvane_atualiza_banco <banco instalado> <banco modelo>\n"
                "     corvane_atualiza_banco <banco instalado> --scripts <pasta de scripts>\n";
        return 2;
    }
    const QString instalado = QFileInfo(argumentos.at(1)).absoluteFilePath();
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
    QString modelo = porScripts ? QString() : QFileInfo(argumentos.at(2)).absoluteFilePath();
    if (porScripts) {
        // The whole run, from undoing a killed upgrade to the end (the model it builds beside
        // the database included), holds the database's upgrade lock: a second run started
        // meanwhile is refused instead of building its model over this one's.
        if (!atualizacao.reserva(instalado, &falha)) {
            erro << falha << '\n';
            return 1;
        }
        // What a killed upgrade left is undone before the recorded versions are read: they
        // may hold half of it.
        const corvane::app::ResultadoAtualizacaoBanco retomada = atualizacao.retoma(instalado);
        if (!retomada.ok) {
            erro << retomada.erro << '\n';
            return 1;
        }
        QStringList registradas;
        if (!corvane::app::AtualizacaoBanco::VersoesRegistradas(instalado, &registradas, &falha)) {
            erro << falha << '\n';
            return 1;
        }
        QStringList faltando;
        for (const QString &script : corvane::db::scriptFiles(argumentos.at(3))) {
            if (!registradas.contains(QFileInfo(script).fileName()))
                faltando << QFileInfo(script).fileName();
        }
        if (faltando.isEmpty()) {
            saida << QFileInfo(instalado).fileName() << ": estrutura em dia.\n";
            return 0;
        }
        saida << QFileInfo(instalado).fileName() << ": scripts novos: " << faltando.join(QStringLiteral(", ")) << '\n';
        saida.flush(); // said before the model, which takes a while, is built
        modelo = instalado + QStringLiteral(".modelo.fdb");
        QFile::remove(modelo);
        if (!corvane::db::createDatabase(modelo, argumentos.at(3), &falha)) {
            erro << falha << '\n';
            return 1;
        }
    }

    const corvane::app::ResultadoAtualizacaoBanco r = atualizacao.executa(instalado, modelo);
    if (porScripts)
        QFile::remove(modelo);
    if (!r.ok) {
        erro << r.erro << '\n';
        return 1;
    }
    return 0;
}
