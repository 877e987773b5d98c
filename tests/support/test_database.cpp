/*
 * Builds the real Firebird database fixtures for the tests. Each fixture copies a template
 * database into a temporary program folder of its own. Templates are built from the db scripts and
 * named by a digest of those scripts, so changing a script gives a new template, and a lock file
 * makes parallel test processes build each template only once. The Firebird environment is
 * prepared once per process before any template or connection exists. Connections are opened on
 * first request under unique names, reused on later requests, and removed when the fixture dies,
 * which also clears the process's program folder.
 */
#include "support/test_database.h"

#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace corvane::test {

namespace {

QString binaryDir()
{
    return QStringLiteral(CORVANE_BINARY_DIR);
}

QString scriptsFolder(const QString &relative)
{
    return QStringLiteral(CORVANE_DB_DIR) + QLatin1Char('/') + relative;
}

// Prepared once per process, before the first connection; a failure stops the test run
// loudly instead of letting every test fail on a connection error.
void ensureFirebirdEnvironment()
{
    // A function-local static runs its initializer once per process; if the initializer throws, it
    // is not marked done, so the next call tries again.
    static const bool prepared = [] {
        QString error;
        if (!db::prepareFirebirdEnvironment(TestProgramFolder::firebirdRoot(), &error))
            throw std::runtime_error(error.toStdString());
        return true;
    }();
    (void)prepared;
}

// A digest of the scripts' names and contents: a changed script gives a new template.
QString scriptsDigest(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &script : db::scriptFiles(folder)) {
        QFile file(script);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + script).toStdString());
        hash.addData(QFileInfo(script).fileName().toUtf8());
        // The zero byte separates each name from its content, so a script "ab" holding "c" and a
        // script "a" holding "bc" give different digests.
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(file.readAll());
        hash.addData(QByteArrayView("\0", 1));
    }
    // The first 16 hex characters (8 bytes of the SHA-1) name the file, as in local-<16 hex>.fdb.
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// Builds <build>/test-templates/<kind>-<digest>.fdb once; parallel test processes wait on
// the lock file while one of them builds it.
QString ensureTemplate(const QString &kind, const QString &folder)
{
    ensureFirebirdEnvironment();
    const QString templates = binaryDir() + QStringLiteral("/test-templates");
    QDir().mkpath(templates);
    const QString digest = scriptsDigest(folder);
    const QString target = templates + QStringLiteral("/%1-%2.fdb").arg(kind, digest);
    // An existing template is used without taking the lock, which is the common case after the
    // first build.
    if (QFileInfo::exists(target))
        return target;

    QLockFile lock(templates + QStringLiteral("/%1.lock").arg(kind));
    lock.setStaleLockTime(0); // a holder that died is still detected; a slow build is not stolen
    if (!lock.tryLock(10 * 60 * 1000))
        throw std::runtime_error(("cannot lock the template " + target).toStdString());
    // Checked again under the lock, because another process may have finished the build while this
    // one waited.
    if (QFileInfo::exists(target))
        return target;

    // The build goes to a name carrying this process's id, for example
    // server-<digest>.building-4321.fdb, and only the rename gives it the target name, so the
    // target never exists half built.
    const QString building = templates + QStringLiteral("/%1-%2.building-%3.fdb")
                                             .arg(kind, digest)
                                             .arg(QCoreApplication::applicationPid());
    // Clears a leftover file from an earlier process that had the same id and died mid-build.
    QFile::remove(building);
    QString error;
    if (!db::createDatabase(building, folder, &error))
        throw std::runtime_error(("template " + kind + ": " + error).toStdString());
    if (!QFile::rename(building, target))
        throw std::runtime_error(("cannot rename " + building).toStdString());
    // Templates of older scripts are of no use any more.
    const QStringList old = QDir(templates).entryList({kind + QStringLiteral("-*.fdb")}, QDir::Files);
    for (const QString &name : old) {
        if (templates + QLatin1Char('/') + name != target)
            QFile::remove(templates + QLatin1Char('/') + name);
    }
    return target;
}

// One counter is shared by every fixture in the process, which keeps connection names unique
// across fixtures.
std::atomic<int> connectionCounter{0};

// Splits a text of statements at the ";" that lie outside quoted texts.
QStringList splitStatements(const QString &sql)
{
    QStringList statements;
    QString current;
    bool quoted = false;
    for (const QChar c : sql) {
        // A doubled quote inside a text toggles twice, so in 'it''s' the state returns to quoted
        // and a ";" after the "s" is not a split point.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            // Empty pieces are dropped, so "A; ;B;" gives just "A" and "B".
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QSqlDatabase openCopy(QString &connectionName, const QString &path, const char *kind)
{
    // A later call returns the connection already made instead of opening another one.
    if (!connectionName.isEmpty() && QSqlDatabase::contains(connectionName))
        return QSqlDatabase::database(connectionName);
    // Names take the form test-local-3 or test-server-4.
    connectionName = QStringLiteral("test-%1-%2").arg(QLatin1String(kind)).arg(++connectionCounter);
    QString error;
    db::ConnectionSettings settings;
    settings.path = path;
    QSqlDatabase db = db::openDatabase(connectionName, settings, &error);
    // The failure is recorded, but the handle is still returned and its name kept, so the
    // destructor removes it.
    if (!db.isOpen())
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << error.toStdString();
    return db;
}

} // namespace

QString TestProgramFolder::firebirdRoot()
{
    return binaryDir() + QStringLiteral("/test-firebird");
}

QString TestProgramFolder::localTemplate()
{
    return ensureTemplate(QStringLiteral("local"), scriptsFolder(QStringLiteral("local")));
}

QString TestProgramFolder::serverTemplate()
{
    return ensureTemplate(QStringLiteral("server"), scriptsFolder(QStringLiteral("server")));
}

TestProgramFolder::TestProgramFolder(bool withServerDatabase)
{
    ensureFirebirdEnvironment();
    const QString folder = path();
    if (!m_dir.isValid() || !QDir().mkpath(folder + QStringLiteral("/BD")))
        throw std::runtime_error("cannot create a temporary program folder");
    m_local = folder + QStringLiteral("/BD/DATPDV.FDB");
    if (!QFile::copy(localTemplate(), m_local))
        throw std::runtime_error("cannot copy the local template");
    // Gives the copy owner read and write permission whatever mode the template file has.
    QFile::setPermissions(m_local, QFile::ReadOwner | QFile::WriteOwner);
    if (withServerDatabase) {
        m_server = folder + QStringLiteral("/BD/BASE.FDB");
        if (!QFile::copy(serverTemplate(), m_server))
            throw std::runtime_error("cannot copy the server template");
        QFile::setPermissions(m_server, QFile::ReadOwner | QFile::WriteOwner);
    }
    // From here until the destructor resets it to empty, the process's program folder is this
    // fixture's folder.
    setProgramFolder(folder);
}

TestProgramFolder::~TestProgramFolder()
{
    for (const QString &name : {m_localConnection, m_serverConnection}) {
        if (name.isEmpty() || !QSqlDatabase::contains(name))
            continue;
        // database(name, false) fetches the handle without opening it; the connection is closed
        // before it is removed.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    setProgramFolder(QString());
}

QString TestProgramFolder::path() const
{
    return m_dir.path() + QStringLiteral("/PDV");
}

QString TestProgramFolder::localDatabasePath() const
{
    return m_local;
}

QString TestProgramFolder::serverDatabasePath() const
{
    return m_server;
}

QSqlDatabase TestProgramFolder::local()
{
    return openCopy(m_localConnection, m_local, "local");
}

QSqlDatabase TestProgramFolder::server()
{
    // Reached only when the fixture was built with withServerDatabase false.
    if (m_server.isEmpty()) {
        ADD_FAILURE() << "this fixture has no server database";
        return {};
    }
    return openCopy(m_serverConnection, m_server, "server");
}

void TestProgramFolder::exec(QSqlDatabase db, const QString &sql)
{
    db::Transaction transaction(db);
    if (!transaction.isActive()) {
        ADD_FAILURE() << "no transaction: " << transaction.lastError().toStdString();
        return;
    }
    // The first statement that fails ends the run: the remaining statements are skipped and the
    // commit is never reached.
    for (const QString &statement : splitStatements(sql)) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            ADD_FAILURE() << statement.toStdString() << "\n-> " << query.lastError().text().toStdString();
            return;
        }
    }
    try {
        transaction.commit();
    } catch (const db::DatabaseError &e) {
        ADD_FAILURE() << "commit: " << e.what();
    }
}

void TestProgramFolder::applyDemoData()
{
    QString error;
    // The local demo always runs; the server demo runs only when the fixture has a server copy,
    // and each failure is reported on its own.
    if (!db::runScripts(m_local, scriptsFolder(QStringLiteral("demo/local")), &error))
        ADD_FAILURE() << "demo data (local): " << error.toStdString();
    if (!m_server.isEmpty() && !db::runScripts(m_server, scriptsFolder(QStringLiteral("demo/server")), &error))
        ADD_FAILURE() << "demo data (server): " << error.toStdString();
}

} // namespace corvane::test
