// Firebird access shared by the whole program: the private embedded root, connections,
// transactions as objects, and creation of a database from the versioned SQL scripts.
//
// Embedded Firebird lets several processes open one file only when they all use the same
// SuperClassic root and the same lock folder. `prepareFirebirdEnvironment` sets that up
// before the first connection of the process.
#pragma once

#include "platform/database/erro.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <type_traits>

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
    // The structure upgrade's own connections: the only ones let in while an upgrade of the
    // file has not finished (unfinishedUpgrade).
    bool upgrade = false;
};

// An upgrade of a database's structure keeps a record beside the file from the moment its
// backup is on disk until it has finished or put the database back as it was: the name of that
// backup, in "<file>.atualizacao-pendente". While the record stands the file may hold half of an
// upgrade, and only the upgrade may work on it (it puts the backup back and finishes): every
// other embedded connection is refused with the reason below. Answers the record's path.
QString unfinishedUpgradeRecord(const QString &path);
// The reason no program may work on the database `path` while that record stands, naming the
// backup; empty when no upgrade of it is unfinished.
QString unfinishedUpgrade(const QString &path);

// Opens (or re-opens) the named Qt connection with the UTF8 character set.
// Answers the open connection, or an invalid/closed one with `error` set. A file an upgrade has
// not finished is opened embedded only by the upgrade (`upgrade`); any other connection to it
// is refused with the reason (unfinishedUpgrade).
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
    // Throws DatabaseError with the reason the transaction did not begin, when it did not.
    void requireActive() const;
    // Commits, or throws DatabaseError carrying the driver's reason: the work is rolled back
    // then, and `lastError()` keeps the reason. A transaction that never began (or already
    // ended) throws too: a failed commit is never taken for a stored one.
    void commit();
    void rollback();
    QString lastError() const { return m_error; }
    QSqlDatabase database() const { return m_db; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

// Runs `work()` in a transaction of its own on `db` and commits it; answers what `work`
// answers. A transaction that cannot begin or commit throws DatabaseError; an exception from
// `work` rolls the transaction back and goes on to the caller.
template<typename F>
auto inTransaction(QSqlDatabase db, F &&work) -> decltype(work())
{
    Transaction transaction(db);
    transaction.requireActive();
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        transaction.commit();
    } else {
        auto result = work();
        transaction.commit();
        return result;
    }
}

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
