// Real-database fixtures for the tests. The local and server databases are built from
// db/local and db/server once per test run (a template kept under the build folder,
// rebuilt when a script changes, guarded by a lock file so that parallel test processes
// build it once), and each test gets its own copy.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace corvane::test {

// A program folder of its own for one test: <tmp>/PDV with BD/DATPDV.FDB (a fresh copy
// of the local template) and, when asked, BD/BASE.FDB (the server template). The program
// folder of the process is pointed at it for the fixture's life.
class TestProgramFolder
{
public:
    explicit TestProgramFolder(bool withServerDatabase = false);
    ~TestProgramFolder();

    QString path() const;            // the program folder
    QString localDatabasePath() const;  // <path>/BD/DATPDV.FDB
    QString serverDatabasePath() const; // <path>/BD/BASE.FDB (empty when not asked)

    // Opens a connection of its own to the local / server copy (connection names are unique
    // per fixture); the connections are removed with the fixture.
    QSqlDatabase local();
    QSqlDatabase server();

    // Runs statements in one committed transaction; fails the test on error. Several
    // statements may be given, separated by ";" (outside quoted texts).
    void exec(QSqlDatabase db, const QString &sql);

    // Applies the demo data (db/demo/local, and db/demo/server when the server copy exists)
    // to this fixture's copies, through isql. Fails the test on error.
    void applyDemoData();

    // The Firebird root and lock folder shared by every test process of the build
    // (<build folder>/test-firebird); set in the environment before the first connection.
    static QString firebirdRoot();

    // The template of the local / server database built from the current scripts (built on
    // first use; shared by every test process of the build).
    static QString localTemplate();
    static QString serverTemplate();

private:
    QTemporaryDir m_dir;
    QString m_local, m_server;
    QString m_localConnection, m_serverConnection;
};

} // namespace corvane::test
