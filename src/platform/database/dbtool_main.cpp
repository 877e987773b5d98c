// corvane_dbtool: builds a database from the versioned scripts.
//
//   corvane_dbtool create <database path> <scripts folder> [<more scripts folders>...]
//
// The first folder holds the schema (run on a new database); the others (demo data) are run
// after it, in order. The Firebird root is FIREBIRD when set, otherwise the "Firebird" folder
// of the program folder (CORVANE_PDV_HOME, or the parent of the database's folder).
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

int usage()
{
    QTextStream(stderr) << "Uso: corvane_dbtool create <banco> <pasta de scripts> [<outras pastas>...]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4 || arguments.at(1) != QLatin1String("create"))
        return usage();

    const QString database = QFileInfo(arguments.at(2)).absoluteFilePath();
    if (qEnvironmentVariableIsEmpty("CORVANE_PDV_HOME")) {
        // <program folder>/BD/DATPDV.FDB: the program folder is the parent of the database's folder.
        // (by name: the folders may not exist yet)
        corvane::setProgramFolder(QFileInfo(QFileInfo(database).absolutePath()).absolutePath());
    }

    QString error;
    if (!corvane::db::prepareFirebirdEnvironment(QString(), &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    if (!corvane::db::createDatabase(database, arguments.at(3), &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    for (int i = 4; i < arguments.size(); ++i) {
        if (!corvane::db::runScripts(database, arguments.at(i), &error)) {
            QTextStream(stderr) << error << '\n';
            return 1;
        }
    }
    return 0;
}
