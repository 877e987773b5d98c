// Firebird access shared by the whole program: the private embedded root, connections,
// transactions as objects, and creation of a database from the versioned SQL scripts.
//
// Embedded Firebird lets several processes open one file only when they all use the same
// SuperClassic root and the same lock folder. `prepareFirebirdEnvironment` sets that up
// before the first connection of the process.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace corvane::db {

// Points FIREBIRD (when not already set) at `<root>` — a folder holding a firebird.conf
// with "ServerMode = SuperClassic" and a copy of intl/libfbintl.so — and FIREBIRD_LOCK
// (when not already set) at `<root>/lock`. Creates what is missing. Must run before the
// first connection of the process. `root` defaults to `<program folder>/Firebird`.
// Answers false with a message in `error` when the root cannot be prepared.
bool prepareFirebirdEnvironment(const QString &root = QString(), QString *error = nullptr);

// Where a database lives. An empty host, "localhost" or "127.0.0.1" opens the file
// embedded, in-process; any other host connects to a Firebird server over the network.
struct ConnectionSettings
{
    QString host;
    QString path;
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

// Opens (or re-opens) the named Qt connection with the UTF8 character set.
// Answers the open connection, or an invalid/closed one with `error` set.
QSqlDatabase openDatabase(const QString &connectionName, const ConnectionSettings &settings,
                          QString *error = nullptr);

// One unit of work: begins a transaction on construction, rolls it back on destruction
// unless `commit()` succeeded. Prepare statements inside it (a prepared statement is tied
// to the transaction it was prepared in).
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();
    QString lastError() const { return m_error; }
    QSqlDatabase database() const { return m_db; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

// Creates the database file `path` (which must not exist) and runs every `*.sql` file of
// `scriptsFolder` on it in file-name order. When the scripts create the schema-version table
// VERSAO_BANCO, the name of every script run is recorded in it. Answers false with the failing
// script and Firebird's message in `error`.
bool createDatabase(const QString &path, const QString &scriptsFolder, QString *error = nullptr);

// Runs every `*.sql` file of `scriptsFolder`, in file-name order, on the existing database
// `path` (the demo data after the schema). Answers false with the failing script and
// Firebird's message in `error`; the scripts before it stay applied.
bool runScripts(const QString &path, const QString &scriptsFolder, QString *error = nullptr);

// The `*.sql` files of a folder, full paths, in the order they are run (file names compared
// byte by byte, so a numbered prefix such as "001_" decides).
QStringList scriptFiles(const QString &scriptsFolder);

} // namespace corvane::db
