/*
 * Runs SQL through the Firebird client library directly, on the attachment that Qt's QIBASE
 * connection already holds. NativeConnection reads that attachment from Qt's driver and caches one
 * NativeStatement per SQL text, dropping them all when the attachment changes. NativeTransaction
 * starts a read or write transaction on that attachment and executes statements by their text.
 * Each NativeStatement is prepared at its first execute, binds QVariants into engine buffers and
 * converts fetched columns back into QVariants. NativeKeptRead holds one read transaction open
 * across calls and replaces it when it has ended or belongs to an earlier attachment.
 */
#include "platform/database/native.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>

#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane::db {

namespace {

// Attachment and transaction handles are stored and compared as unsigned, and Qt's driver handle
// is copied into one with memcpy, so a handle of another size stops the build here.
static_assert(sizeof(isc_db_handle) == sizeof(unsigned), "the client's handles are 32-bit");

// Every prepare, describe, execute and fetch passes this dialect.
constexpr short kDialect = SQL_DIALECT_V6;
// Sent in the write transaction's parameter block; a write that meets a row locked by another
// transaction waits up to this long, then fails with the engine's lock error.
constexpr int kLockTimeoutSeconds = 5;  // a write waiting on a row another transaction holds
constexpr qint64 kJulianDayOfEngineEpoch = 2400001; // 17 Nov 1858, the engine's day 0

// Joins every message of the status vector with spaces: fb_interpret writes one message into the
// buffer, advances `vector` past it and answers 0 when none remain. With no message at all, the
// error code in status[1] is shown instead.
QString engineText(const ISC_STATUS *status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromUtf8(buffer);
    }
    return text.isEmpty() ? QStringLiteral("Erro do banco de dados (%1).").arg(status[1]) : text;
}

// A status vector holds an error when its first item is 1 and its second, the error code, is not
// 0. The engine's text is then thrown, followed by `context` (the statement's SQL at prepare and
// execute) when given.
void check(const ISC_STATUS *status, const QString &context = QString())
{
    if (status[0] == 1 && status[1] != 0)
        throw DatabaseError(context.isEmpty() ? engineText(status) : engineText(status) + QStringLiteral(" — ") + context);
}

// Allocates a zeroed descriptor with room for `count` entries, at least one since a statement may
// have none; sqln is that capacity, and sqld, the count in use, is filled by the describe calls.
// Freed with std::free.
XSQLDA *newSqlda(short count)
{
    const short n = count < 1 ? 1 : count;
    auto *sqlda = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = n;
    return sqlda;
}

// Days since the engine's day 0: 18 Nov 1858 has Julian day 2400002 here, so it becomes 1.
ISC_DATE engineDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kJulianDayOfEngineEpoch);
}

// The engine counts the time of day in tenths of a millisecond, so 00:00:01.5 (1500 ms) becomes
// 15000.
ISC_TIME engineTime(const QTime &t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

QDate qtDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kJulianDayOfEngineEpoch);
}

// Divides back to milliseconds and drops the remainder: 15007 becomes 1500 ms.
QTime qtTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// One parameter's bytes for an execute, held until the next execute.
struct Parameter
{
    // The bytes sqldata points at: text as a 2-byte length then the text, a BLOB's id, or a zeroed
    // buffer for NULL.
    std::vector<char> bytes;
    // sqlind points here; -1 tells the engine the parameter is NULL, 0 that it has a value.
    short nullFlag = 0;
};

} // namespace

// --- NativeConnection ---

NativeConnection::NativeConnection(QSqlDatabase db) : m_db(db) {}

// The connection owns its statements; deleting them frees their engine handles.
NativeConnection::~NativeConnection()
{
    dropStatements();
}

// Deleting a statement closes its cursor and frees its engine handle; with the cache empty, the
// next statement(sql) makes a new one.
void NativeConnection::dropStatements()
{
    for (NativeStatement *s : std::as_const(m_statements))
        delete s;
    m_statements.clear();
}

// Copies the engine's attachment handle out of Qt's driver handle and throws when the connection
// is closed, is not Firebird, or has no attachment. The client calls are given the address of
// m_handle, this object's copy.
unsigned *NativeConnection::attachment()
{
    if (!m_db.isOpen() || !m_db.driver())
        throw DatabaseError(QStringLiteral("Banco de dados local não conectado."));
    const QVariant h = m_db.driver()->handle();
    if (!h.isValid() || h.metaType().sizeOf() != int(sizeof(unsigned)))
        throw DatabaseError(QStringLiteral("A conexão não é uma conexão Firebird."));
    unsigned current = 0;
    std::memcpy(&current, h.constData(), sizeof current);
    if (current == 0)
        throw DatabaseError(QStringLiteral("Banco de dados local não conectado."));
    if (current != m_handle) {
        // A connection closed and opened again: the old statements died with its attachment.
        dropStatements();
        m_handle = current;
    }
    return &m_handle;
}

// Statements whose open cursor belongs to `transaction` are closed, so none is fetched from after
// that transaction ends.
void NativeConnection::closeCursorsOf(unsigned transaction) noexcept
{
    for (NativeStatement *s : std::as_const(m_statements))
        if (s->cursorTransaction() == transaction)
            s->close();
}

// Statements are cached by exact SQL text, so texts that differ only in spacing are prepared
// twice. attachment() runs first so that a reconnected connection empties the cache before the
// lookup.
NativeStatement &NativeConnection::statement(const QString &sql)
{
    attachment();
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd())
        return **it;
    auto *s = new NativeStatement(*this, sql);
    m_statements.insert(sql, s);
    return *s;
}

// --- NativeTransaction ---

NativeTransaction::NativeTransaction(NativeConnection &connection, Mode mode) : m_connection(connection)
{
    // Write: read committed with record versions, waiting on a locked row for at most the lock
    // timeout. The timeout is given as a 4-byte little-endian number, here 5, 0, 0, 0.
    static const char writeTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                    isc_tpb_wait, isc_tpb_lock_timeout, 4, kLockTimeoutSeconds, 0, 0, 0};
    // Read-only, read committed with record versions, and nowait, so a conflict fails at once
    // instead of waiting.
    static const char readTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
    const char *tpb = mode == Write ? writeTpb : readTpb;
    const short length = mode == Write ? short(sizeof writeTpb) : short(sizeof readTpb);
    ISC_STATUS_ARRAY status;
    isc_db_handle *db = connection.attachment();
    isc_tr_handle tr = 0;
    // check throws before m_handle is set, so no object is left with a half-started transaction.
    isc_start_transaction(status, &tr, 1, db, length, tpb);
    check(status);
    m_handle = tr;
    // Remembered so NativeKeptRead can tell a transaction begun on an earlier attachment.
    m_attachment = *db;
}

// After a commit m_handle is 0 and this does nothing; otherwise the work is undone.
NativeTransaction::~NativeTransaction()
{
    rollback();
}

// Answers the address the client calls take, and throws once the transaction has ended.
unsigned *NativeTransaction::handle()
{
    if (!m_handle)
        throw DatabaseError(QStringLiteral("Nenhuma transação ativa."));
    return &m_handle;
}

// The statement answered belongs to the connection and is the one to call next() and value() on
// until it is executed again.
NativeStatement &NativeTransaction::execute(const QString &sql, const QVariantList &values)
{
    return m_connection.statement(sql).execute(*this, values);
}

void NativeTransaction::commit()
{
    if (!m_handle)
        throw DatabaseError(QStringLiteral("Nenhuma transação ativa."));
    ISC_STATUS_ARRAY status;
    // Cursors of this transaction are closed before it ends, whatever the outcome.
    m_connection.closeCursorsOf(m_handle);
    // A local copy is passed because the client clears the handle it is given; m_handle is cleared
    // here only once the result is known.
    isc_tr_handle tr = m_handle;
    isc_commit_transaction(status, &tr);
    if (status[0] == 1 && status[1] != 0) {
        const QString text = engineText(status);
        // The text is read before rollback() so that a failed commit still ends the transaction,
        // leaving m_handle at 0 when the error is thrown.
        rollback();
        throw DatabaseError(text);
    }
    m_handle = 0;
}

// Never throws, so it can run from the destructor and after a failed commit; the rollback's own
// error is ignored.
void NativeTransaction::rollback() noexcept
{
    if (!m_handle)
        return;
    m_connection.closeCursorsOf(m_handle);
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = m_handle;
    isc_rollback_transaction(status, &tr);
    m_handle = 0; // a failed rollback leaves nothing we could do more with the handle
}

// --- NativeKeptRead ---

NativeKeptRead::~NativeKeptRead()
{
    end();
}

// Rolls back the kept read transaction and drops it. When that attachment is still held by the
// engine but no longer by Qt, end() detaches it itself.
void NativeKeptRead::end() noexcept
{
    if (!m_transaction)
        return;
    // Read before the transaction is reset, because the detach below needs it afterwards.
    const unsigned attachment = m_transaction->attachment();
    bool alive = false;
    if (m_transaction->isActive()) {
        m_connection.closeCursorsOf(*m_transaction->handle());
        ISC_STATUS_ARRAY status;
        isc_tr_handle tr = *m_transaction->handle();
        isc_rollback_transaction(status, &tr);
        // Over, or on an attachment Qt's close left shut down but not ended.
        alive = !(status[0] == 1 && status[1] != 0) || status[1] == isc_att_shutdown;
    }
    m_transaction.reset(); // its handle is over either way
    // A transaction still there (or whose attachment is only shut down) belongs to an attachment
    // the engine still holds: when Qt's connection no longer holds it (closed, or opened again on
    // a new one), Qt's detach failed on this transaction and nobody else will end that attachment.
    // The client never gives a closed handle's number again, so the number is that attachment's.
    if (alive) {
        unsigned current = 0;
        QSqlDatabase db = m_connection.database();
        if (db.isOpen() && db.driver()) {
            const QVariant h = db.driver()->handle();
            if (h.isValid() && h.metaType().sizeOf() == int(sizeof(unsigned)))
                std::memcpy(&current, h.constData(), sizeof current);
        }
        // `current` is 0 when Qt's connection is closed and another number after a reopen; in both
        // cases the old attachment is detached here.
        if (current != attachment) {
            ISC_STATUS_ARRAY status;
            isc_db_handle handle = attachment;
            isc_detach_database(status, &handle);
        }
    }
}

// Runs `read` in the kept transaction, first starting a new one when there is none, the old one
// has ended, or it began on an earlier attachment. A DatabaseError ends the kept transaction and
// `read` runs once more from the start in a fresh one; a second failure is thrown. Other
// exceptions pass through and leave the transaction kept.
void NativeKeptRead::run(const std::function<void(NativeTransaction &)> &read)
{
    for (int attempt = 1;; ++attempt) {
        try {
            // Calling attachment() first makes a reconnect drop the cached statements and show up
            // here as a changed number.
            const unsigned current = *m_connection.attachment();
            if (m_transaction && (!m_transaction->isActive() || m_transaction->attachment() != current))
                end();
            if (!m_transaction)
                m_transaction = std::make_unique<NativeTransaction>(m_connection, NativeTransaction::Read);
            read(*m_transaction);
            return;
        } catch (const DatabaseError &) {
            end();
            if (attempt == 2)
                throw;
        }
    }
}

// --- NativeStatement ---

struct NativeStatement::Data
{
    NativeConnection &connection;
    unsigned attachment = 0; // the attachment it was prepared on
    // 0 until prepared, and again after free().
    isc_stmt_handle handle = 0;
    // Parameter descriptor; bind overwrites its type, length and scale with those of each value
    // given.
    XSQLDA *in = nullptr;
    // Column descriptor; every column is marked nullable and points at its own buffer in
    // `columns`.
    XSQLDA *out = nullptr;
    std::vector<short> declaredInType; // the parameters' own types, restored before each bind
    std::vector<short> declaredInLength;
    std::vector<short> declaredInScale;
    // One per parameter, holding the bytes the descriptor points at until the next bind.
    std::vector<Parameter> parameters;
    // One buffer per column, written by each fetch; a VARYING column gets two more bytes for its
    // length.
    std::vector<std::vector<char>> columns;
    // Each column's null indicator; -1 means NULL.
    std::vector<short> columnNull;
    int type = 0;                // isc_info_sql_stmt_*
    // A SELECT has been executed and its cursor is not yet fetched to the end or closed.
    bool cursorOpen = false;
    bool rowPending = false;     // an EXECUTE PROCEDURE's returned row not yet given by next()
    isc_tr_handle transaction = 0; // of the last execute: where a BLOB column is read
    // The current row, already converted; value() reads from it.
    QVariantList row;

    explicit Data(NativeConnection &c) : connection(c) {}
    ~Data()
    {
        std::free(in);
        std::free(out);
    }

    // Prepares the statement in transaction `tr` on the current attachment and describes its
    // columns and parameters. Each column gets a buffer of its own, and the engine is asked for
    // the statement's type, which execute uses to choose between a cursor and a single run.
    void prepare(isc_tr_handle *tr, const QString &sql)
    {
        ISC_STATUS_ARRAY status;
        isc_db_handle *db = connection.attachment();
        attachment = *db;
        isc_dsql_allocate_statement(status, db, &handle);
        check(status);
        out = newSqlda(8);
        const QByteArray text = sql.toUtf8();
        isc_dsql_prepare(status, tr, &handle, 0, text.constData(), kDialect, out);
        check(status, sql);
        // sqld above sqln means eight slots were too few, so the columns are described again into
        // a descriptor of exactly sqld. Example: a SELECT of 12 columns gets 8 slots, then 12.
        if (out->sqld > out->sqln) {
            const short n = out->sqld;
            std::free(out);
            out = newSqlda(n);
            isc_dsql_describe(status, &handle, kDialect, out);
            check(status);
        }
        in = newSqlda(8);
        isc_dsql_describe_bind(status, &handle, kDialect, in);
        check(status);
        if (in->sqld > in->sqln) {
            const short n = in->sqld;
            std::free(in);
            in = newSqlda(n);
            isc_dsql_describe_bind(status, &handle, kDialect, in);
            check(status);
        }
        // Kept because bind overwrites the descriptor with each value's own type; the engine then
        // converts the value to the declared one.
        for (short i = 0; i < in->sqld; ++i) {
            declaredInType.push_back(in->sqlvar[i].sqltype);
            declaredInLength.push_back(in->sqlvar[i].sqllen);
            declaredInScale.push_back(in->sqlvar[i].sqlscale);
        }
        parameters.resize(size_t(in->sqld));
        columns.resize(size_t(out->sqld));
        columnNull.resize(size_t(out->sqld));
        for (short i = 0; i < out->sqld; ++i) {
            XSQLVAR &v = out->sqlvar[i];
            // The low bit of sqltype marks a nullable type; base is the type without it.
            const short base = v.sqltype & ~1;
            size_t size = size_t(v.sqllen);
            if (base == SQL_VARYING)
                size += 2;
            // A zero length still gets one byte, so the data pointer is a real buffer.
            columns[size_t(i)].assign(size ? size : 1, 0);
            v.sqldata = columns[size_t(i)].data();
            v.sqlind = &columnNull[size_t(i)];
            // With the nullable bit set on every column, each fetch fills the indicator, NOT NULL
            // columns included.
            v.sqltype = short(base | 1);
        }
        // One info item is asked for; the answer is the item, a 2-byte little-endian length, then
        // a value of that length.
        const char item = isc_info_sql_stmt_type;
        char answer[16] = {};
        isc_dsql_sql_info(status, &handle, 1, &item, sizeof answer, answer);
        check(status);
        if (answer[0] == isc_info_sql_stmt_type) {
            const short len = short(isc_vax_integer(answer + 1, 2));
            type = int(isc_vax_integer(answer + 3, len));
        }
    }

    // DSQL_drop releases the statement itself, not just its cursor; only the statement's
    // destructor calls this.
    void free() noexcept
    {
        if (!handle)
            return;
        ISC_STATUS_ARRAY status;
        // A statement of an attachment that is gone went with it; the call then only fails.
        isc_dsql_free_statement(status, &handle, DSQL_drop);
        handle = 0;
    }

    // Always drops a pending procedure row. An open cursor is closed with DSQL_close, which keeps
    // the prepared statement for the next execute.
    void closeCursor() noexcept
    {
        rowPending = false;
        if (!cursorOpen)
            return;
        cursorOpen = false;
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle, DSQL_close);
    }

    // Writes `bytes` into a new BLOB in transaction `tr` in segments of at most 32768 bytes, since
    // a segment length is an unsigned short; 70 000 bytes go as 32768, 32768 and 4464. A failed
    // segment cancels the BLOB before the error is thrown.
    void bindBlob(isc_tr_handle *tr, Parameter &p, XSQLVAR &v, const QByteArray &bytes)
    {
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        ISC_QUAD id{};
        isc_create_blob2(status, connection.attachment(), tr, &blob, &id, 0, nullptr);
        check(status);
        for (qsizetype at = 0; at < bytes.size(); at += 32768) {
            const unsigned short n = static_cast<unsigned short>(qMin<qsizetype>(32768, bytes.size() - at));
            isc_put_segment(status, &blob, n, bytes.constData() + at);
            if (status[0] == 1 && status[1]) {
                const QString text = engineText(status);
                isc_cancel_blob(status, &blob);
                throw DatabaseError(text);
            }
        }
        isc_close_blob(status, &blob);
        check(status);
        // The BLOB parameter then carries the 8-byte id, held in p.bytes so it outlives this call.
        p.bytes.assign(sizeof id, 0);
        std::memcpy(p.bytes.data(), &id, sizeof id);
        v.sqldata = p.bytes.data();
    }

    // Requires exactly one value per parameter. Each parameter is reset to its declared type, then
    // described with the type of its value, and the engine converts it. Integers go as 64-bit,
    // floats as double, dates and times in the engine's units, and everything else as text.
    void bind(isc_tr_handle *tr, const QVariantList &values)
    {
        if (values.size() != in->sqld)
            throw DatabaseError(QStringLiteral("O comando espera %1 valores e recebeu %2.").arg(in->sqld).arg(values.size()));
        for (short i = 0; i < in->sqld; ++i) {
            XSQLVAR &v = in->sqlvar[i];
            Parameter &p = parameters[size_t(i)];
            const QVariant &value = values.at(i);
            const short declared = short(declaredInType[size_t(i)] & ~1);
            v.sqltype = short(declared | 1);
            v.sqllen = declaredInLength[size_t(i)];
            v.sqlscale = declaredInScale[size_t(i)];
            v.sqlind = &p.nullFlag;
            p.nullFlag = 0;
            // A NULL keeps its declared type with a zeroed buffer of at least 8 bytes, plus 2 for
            // a VARYING length.
            if (value.isNull()) {
                p.nullFlag = -1;
                p.bytes.assign(size_t(qMax<short>(v.sqllen, 8)) + 2, 0);
                v.sqldata = p.bytes.data();
                continue;
            }
            // Describes the parameter with the value's exact size and scale 0. An integer 12 bound
            // to a NUMERIC(15,2) column is therefore taken as 12.00, not 0.12.
            const auto put = [&](short type, const void *data, size_t size) {
                v.sqltype = short(type | 1);
                v.sqllen = short(size);
                v.sqlscale = 0;
                p.bytes.assign(static_cast<const char *>(data), static_cast<const char *>(data) + size);
                v.sqldata = p.bytes.data();
            };
            const auto putText = [&](const QByteArray &bytes) {
                // A BLOB parameter gets its text through a BLOB created in this transaction, not
                // as VARYING.
                if (declared == SQL_BLOB) {
                    bindBlob(tr, p, v, bytes);
                    return;
                }
                // The engine judges the length against the column (and fails as it says).
                const qsizetype n = qMin<qsizetype>(bytes.size(), 32765);
                // VARYING: a 2-byte length, then the bytes. The cut at 32765 keeps the length plus
                // its 2 bytes within a short. "Café" in UTF-8 is 5 bytes and goes as 05 00
                // followed by those 5 bytes.
                v.sqltype = SQL_VARYING | 1;
                v.sqllen = short(n);
                v.sqlscale = 0;
                p.bytes.assign(size_t(n) + 2, 0);
                const unsigned short n16 = static_cast<unsigned short>(n);
                std::memcpy(p.bytes.data(), &n16, 2);
                std::memcpy(p.bytes.data() + 2, bytes.constData(), size_t(n));
                v.sqldata = p.bytes.data();
            };
            switch (value.metaType().id()) {
            // Booleans and every integer type go as a 64-bit integer, so true binds as 1.
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: {
                const ISC_INT64 n = value.toLongLong();
                put(SQL_INT64, &n, sizeof n);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = value.toDouble();
                put(SQL_DOUBLE, &d, sizeof d);
                break;
            }
            case QMetaType::QDate: {
                const ISC_DATE d = engineDate(value.toDate());
                put(SQL_TYPE_DATE, &d, sizeof d);
                break;
            }
            case QMetaType::QTime: {
                const ISC_TIME t = engineTime(value.toTime());
                put(SQL_TYPE_TIME, &t, sizeof t);
                break;
            }
            // The date and the time are converted separately, as the QDateTime's own date() and
            // time() give them.
            case QMetaType::QDateTime: {
                const QDateTime dt = value.toDateTime();
                const ISC_TIMESTAMP ts{engineDate(dt.date()), engineTime(dt.time())};
                put(SQL_TIMESTAMP, &ts, sizeof ts);
                break;
            }
            case QMetaType::QByteArray:
                putText(value.toByteArray());
                break;
            // Any other type, QString included, goes as UTF-8 text; a type that toString cannot
            // convert binds as empty text.
            default:
                putText(value.toString().toUtf8());
                break;
            }
        }
    }

    // Reads BLOB `id` segment by segment in the transaction of the last execute. isc_get_segment
    // answers 0 for a whole segment and isc_segment for part of one, and both are appended;
    // anything else ends the loop, and only end-of-blob counts as success.
    QByteArray readBlob(ISC_QUAD id)
    {
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        isc_open_blob2(status, connection.attachment(), &transaction, &blob, &id, 0, nullptr);
        check(status);
        QByteArray bytes;
        char buffer[32768];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS r = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
            if (r != 0 && r != isc_segment)
                break;
            bytes.append(buffer, got);
        }
        // The status is read before the close call overwrites it.
        const bool atEnd = status[1] == isc_segstr_eof;
        const QString text = atEnd ? QString() : engineText(status);
        isc_close_blob(status, &blob);
        if (!atEnd)
            throw DatabaseError(text);
        return bytes;
    }

    // Converts column i of the fetched row; a NULL stays a null QVariant of the matching type.
    // Scaled integers become double: 12345 with scale -2 is divided by 10 twice, giving 123.45.
    QVariant column(short i)
    {
        const XSQLVAR &v = out->sqlvar[i];
        const short base = short(v.sqltype & ~1);
        const char *data = v.sqldata;
        const bool isNull = columnNull[size_t(i)] == -1;
        switch (base) {
        case SQL_VARYING:
        case SQL_TEXT: {
            if (isNull)
                return QVariant(QMetaType::fromType<QString>());
            // CHAR arrives padded to its full byte length, and the padding stays in the text.
            if (base == SQL_TEXT)
                return QString::fromUtf8(data, v.sqllen);
            unsigned short n;
            std::memcpy(&n, data, 2);
            return QString::fromUtf8(data + 2, n);
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            if (isNull)
                return QVariant(QMetaType::fromType<int>());
            qint64 n = 0;
            if (base == SQL_SHORT) {
                short s;
                std::memcpy(&s, data, sizeof s);
                n = s;
            } else if (base == SQL_LONG) {
                ISC_LONG l;
                std::memcpy(&l, data, sizeof l);
                n = l;
            } else {
                std::memcpy(&n, data, sizeof n);
            }
            if (v.sqlscale < 0) {
                double d = double(n);
                for (short e = v.sqlscale; e < 0; ++e)
                    d /= 10;
                return d;
            }
            // Unscaled values: BIGINT becomes qlonglong, SMALLINT and INTEGER become int.
            if (base == SQL_INT64)
                return QVariant(qlonglong(n));
            return QVariant(int(n));
        }
        case SQL_FLOAT: {
            if (isNull)
                return QVariant(QMetaType::fromType<double>());
            float f;
            std::memcpy(&f, data, sizeof f);
            return double(f);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            if (isNull)
                return QVariant(QMetaType::fromType<double>());
            double d;
            std::memcpy(&d, data, sizeof d);
            return d;
        }
        case SQL_TYPE_DATE: {
            if (isNull)
                return QVariant(QMetaType::fromType<QDate>());
            ISC_DATE d;
            std::memcpy(&d, data, sizeof d);
            return qtDate(d);
        }
        case SQL_TYPE_TIME: {
            if (isNull)
                return QVariant(QMetaType::fromType<QTime>());
            ISC_TIME t;
            std::memcpy(&t, data, sizeof t);
            return qtTime(t);
        }
        case SQL_TIMESTAMP: {
            if (isNull)
                return QVariant(QMetaType::fromType<QDateTime>());
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, data, sizeof ts);
            return QDateTime(qtDate(ts.timestamp_date), qtTime(ts.timestamp_time));
        }
        case SQL_BLOB: {
            if (isNull)
                return QVariant(QMetaType::fromType<QByteArray>());
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            // A BLOB is answered as bytes, text BLOBs too; texto() turns such bytes into text as
            // UTF-8.
            return readBlob(id);
        }
        case SQL_BOOLEAN: {
            if (isNull)
                return QVariant(QMetaType::fromType<bool>());
            return data[0] != 0;
        }
        default:
            return QVariant();
        }
    }

    // Converts every column at once, so value() answers from this copy; BLOBs are read here, in
    // the last execute's transaction.
    void readRow()
    {
        row.clear();
        row.reserve(out->sqld);
        for (short i = 0; i < out->sqld; ++i)
            row << column(i);
    }
};

// Only the text is kept; the engine statement is prepared at the first execute, in that execute's
// transaction.
NativeStatement::NativeStatement(NativeConnection &connection, const QString &sql)
    : d(std::make_unique<Data>(connection)), m_sql(sql)
{
}

NativeStatement::~NativeStatement()
{
    d->closeCursor();
    d->free();
}

// Requires a transaction of the statement's own connection. Each call closes the previous cursor
// and drops the previous row, then binds and runs. A SELECT opens a cursor for next(); any other
// statement runs at once, and one with output leaves its single row pending for next().
NativeStatement &NativeStatement::execute(NativeTransaction &t, const QVariantList &values)
{
    isc_tr_handle *tr = t.handle();
    if (&t.connection() != &d->connection)
        throw DatabaseError(QStringLiteral("Comando e transação de conexões diferentes."));
    if (!d->handle) {
        d->prepare(tr, m_sql);
        ++d->connection.m_preparedCount;
    }
    d->closeCursor();
    d->row.clear();
    d->bind(tr, values);
    // Kept so readBlob reads in this transaction and closeCursorsOf finds which transaction the
    // cursor belongs to.
    d->transaction = *tr;
    ISC_STATUS_ARRAY status;
    const bool select = d->type == isc_info_sql_stmt_select || d->type == isc_info_sql_stmt_select_for_upd;
    if (select) {
        isc_dsql_execute(status, tr, &d->handle, kDialect, d->in);
        check(status, m_sql);
        d->cursorOpen = true;
    } else {
        isc_dsql_execute2(status, tr, &d->handle, kDialect, d->in, d->out->sqld > 0 ? d->out : nullptr);
        check(status, m_sql);
        d->rowPending = d->out->sqld > 0;
    }
    return *this;
}

// Gives a pending procedure row once, then fetches from an open cursor; it answers false after a
// statement without output. A fetch answering 100 means no more rows, so the cursor is closed and
// the row cleared. Any other failure closes the cursor and throws.
bool NativeStatement::next()
{
    if (d->rowPending) {
        d->rowPending = false;
        d->readRow();
        return true;
    }
    if (!d->cursorOpen)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS r = isc_dsql_fetch(status, &d->handle, kDialect, d->out);
    if (r == 100) {
        d->closeCursor();
        d->row.clear();
        return false;
    }
    if (r != 0) {
        const QString text = engineText(status);
        d->closeCursor();
        throw DatabaseError(text);
    }
    d->readRow();
    return true;
}

// A column out of range, or no current row, answers an invalid QVariant.
QVariant NativeStatement::value(int column) const
{
    return column >= 0 && column < d->row.size() ? d->row.at(column) : QVariant();
}

// 0 before the first execute, since columns are described at prepare.
int NativeStatement::columnCount() const
{
    return d->out ? d->out->sqld : 0;
}

// Asks for the last execute's record counts and adds the insert, update and delete counts,
// skipping selects; 2 rows updated and 0 inserted answer 2. Reading starts at answer + 3, past the
// item and its 2-byte length.
int NativeStatement::rowsAffected()
{
    if (!d->handle)
        return 0;
    const char item = isc_info_sql_records;
    char answer[64] = {};
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &d->handle, 1, &item, sizeof answer, answer);
    check(status);
    if (answer[0] != isc_info_sql_records)
        return 0;
    int count = 0;
    const char *p = answer + 3;
    // Each entry is a kind, a 2-byte length and a 4-byte count, 7 bytes in all, and the bound
    // keeps a whole entry inside the 64 bytes.
    while (*p != isc_info_end && p < answer + sizeof answer - 7) {
        const char kind = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int n = int(isc_vax_integer(p, len));
        p += len;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
            count += n;
    }
    return count;
}

// 0 when no cursor is open, so closeCursorsOf, which is always given a live transaction, never
// matches it.
unsigned NativeStatement::cursorTransaction() const noexcept
{
    return d->cursorOpen ? d->transaction : 0;
}

// Closes only the cursor; the prepared statement remains for the next execute.
void NativeStatement::close() noexcept
{
    d->closeCursor();
}

} // namespace corvane::db
