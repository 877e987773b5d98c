// Statements prepared once for the life of a connection, below Qt's Firebird driver.
//
// Qt's QIBASE driver ties a prepared statement to the transaction it was prepared in, so a
// statement run in every unit of work is prepared again in each one; and before each execute it
// closes a cursor that is not open, which the engine answers with an error whose text it looks
// up in its message file. The hot paths of the sale (the item's lookup and row, the closing's
// reads and store) use these classes instead: they run on the attachment Qt's connection
// already holds (the same file, the same locks), in transactions of their own, and a statement
// prepared once serves every later transaction of that attachment.
//
// Units of work: a NativeTransaction is one transaction of its own. Statements run through it
// see nothing of a Qt transaction still open on the same connection, and the reverse; a unit of
// work runs all its statements through one of the two, never both.
//
// Every failure throws db::DatabaseError with the engine's text.
#pragma once

#include "platform/database/erro.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace corvane::db {

class NativeStatement;

// The native side of one open Qt connection: its attachment and the statements prepared on it.
// It does not own the attachment: the Qt connection opens and closes it. When the connection is
// closed or re-opened, the statements prepared on the old attachment are dropped and prepared
// again on first use.
class NativeConnection
{
public:
    explicit NativeConnection(QSqlDatabase db);
    ~NativeConnection();
    NativeConnection(const NativeConnection &) = delete;
    NativeConnection &operator=(const NativeConnection &) = delete;

    QSqlDatabase database() const { return m_db; }

    // The statement for `sql`, prepared on first use and kept for the attachment's life.
    NativeStatement &statement(const QString &sql);

    // How many statements were prepared since construction (a measure for tests and benchmarks).
    int preparedCount() const { return m_preparedCount; }

    // The attachment handle, checked to be Qt's current one; throws when the connection is closed.
    unsigned *attachment();

private:
    friend class NativeTransaction;
    friend class NativeStatement;
    friend class NativeKeptRead;
    void dropStatements();
    // Closes the cursors a transaction opened, before it ends.
    void closeCursorsOf(unsigned transaction) noexcept;

    QSqlDatabase m_db;
    unsigned m_handle = 0; // the attachment the cached statements were prepared on
    QHash<QString, NativeStatement *> m_statements;
    int m_preparedCount = 0;
};

// One transaction of our own on a NativeConnection's attachment. Rolled back on destruction
// unless committed.
//  - Write: read committed (a price or a number committed by anybody else is seen), waits at
//    most a few seconds for a row another transaction holds, then fails with the engine's text.
//  - Read: read-only, read committed; the engine treats it as committed from its start, so it
//    may stay open across several reads without holding back anybody's work.
class NativeTransaction
{
public:
    enum Mode { Write, Read };
    explicit NativeTransaction(NativeConnection &connection, Mode mode = Write);
    ~NativeTransaction();
    NativeTransaction(const NativeTransaction &) = delete;
    NativeTransaction &operator=(const NativeTransaction &) = delete;

    bool isActive() const { return m_handle != 0; }
    NativeConnection &connection() { return m_connection; }
    unsigned *handle();

    // Shorthand: the connection's statement for `sql`, executed in this transaction.
    NativeStatement &execute(const QString &sql, const QVariantList &values = {});

    void commit();          // throws DatabaseError; the transaction is over either way
    void rollback() noexcept;

    // The attachment it was started on.
    unsigned attachment() const { return m_attachment; }

private:
    NativeConnection &m_connection;
    unsigned m_handle = 0;
    unsigned m_attachment = 0;
};

// A read-only transaction (NativeTransaction::Read) kept open across reads, so that a read
// repeated many times starts no transaction (and writes no header page) of its own. Started on
// first use; started again when the connection was opened again since, or when a read failed
// (the engine dropped it). Ended with this object.
//
// While it is open, Qt's driver cannot detach the connection's attachment: a close leaves that
// attachment to the engine, and Qt then forgets it. Ending the kept transaction after such a close
// (a read on the re-opened connection, or this object's end) detaches that attachment too.
class NativeKeptRead
{
public:
    explicit NativeKeptRead(NativeConnection &connection) : m_connection(connection) {}
    ~NativeKeptRead();
    NativeKeptRead(const NativeKeptRead &) = delete;
    NativeKeptRead &operator=(const NativeKeptRead &) = delete;

    // Runs `read` in the kept transaction; when it fails, once more in a new one. Throws the
    // second failure. `read` closes the cursors it opens.
    void run(const std::function<void(NativeTransaction &)> &read);

    // Ends the kept transaction now (the next read starts another).
    void end() noexcept;

private:
    NativeConnection &m_connection;
    std::unique_ptr<NativeTransaction> m_transaction;
};

// A prepared statement. Values are bound by position: null QVariants are NULL, integers, doubles,
// texts (UTF-8), byte arrays, dates, times and date-times are passed as such and the engine
// converts them to the parameter's type (a text too long for its column fails as the engine says).
// Rows come back as Qt's driver gives them: integers as int or qlonglong, scaled NUMERICs and
// floating columns as double, texts as QString, BLOBs as QByteArray, NULL as a null QVariant.
class NativeStatement
{
public:
    NativeStatement(NativeConnection &connection, const QString &sql);
    ~NativeStatement();
    NativeStatement(const NativeStatement &) = delete;
    NativeStatement &operator=(const NativeStatement &) = delete;

    // Executes in `t`; a SELECT's cursor stays open for next() until the next execute, close()
    // or the transaction's end. An EXECUTE PROCEDURE with returned values gives its one row.
    NativeStatement &execute(NativeTransaction &t, const QVariantList &values = {});
    bool next();
    QVariant value(int column) const;
    int columnCount() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int rowsAffected();
    void close() noexcept;

    QString sql() const { return m_sql; }

private:
    friend class NativeConnection;
    struct Data;
    unsigned cursorTransaction() const noexcept;
    std::unique_ptr<Data> d;
    QString m_sql;
};

} // namespace corvane::db
