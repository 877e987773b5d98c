#include "platform/database/firebird.h"

#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace corvane::db {

namespace {

const char *const kSystemIntlFolder = "/usr/lib/x86_64-linux-gnu/firebird/3.0/intl";
// SuperClassic lets several processes share a file. A process that dies (a till killed or
// crashed) leaves its locks in the shared lock table; the next process that meets one finds
// its owner dead at the next deadlock scan, DeadlockTimeout seconds in (10 by default), so a
// restarted till or an instance waiting on it waits one second, not ten.
const char *const kServerModeLine = "ServerMode = SuperClassic\nDeadlockTimeout = 1\n";
constexpr int kIsqlTimeoutMs = 120000;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Writes `contents` to `path` unless the file already holds exactly that. The write goes
// through a temporary file and a rename, so a process that reads the file while another
// one writes it never sees half of it.
bool writeFileIfDifferent(const QString &path, const QByteArray &contents, QString *error)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents)
        return true;
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        setError(error, QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// Copies `source` to `target` unless a file of the same size is already there. The engine
// refuses a symbolic link to its character-set library, so this is always a real copy.
bool copyFileIfMissing(const QString &source, const QString &target, QString *error)
{
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && !targetInfo.isSymLink() && targetInfo.size() == sourceInfo.size())
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Não foi possível ler %1: %2").arg(source, in.errorString()));
        return false;
    }
    QFile::remove(target); // a stale symbolic link or a partial copy
    return writeFileIfDifferent(target, in.readAll(), error);
}

QString quotedSqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString isqlProgram()
{
    const QString fromEnvironment = qEnvironmentVariable("CORVANE_ISQL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/isql-fb") : found;
}

// Runs isql on `database` (empty: the script creates it) with the statements of `script`.
// isql stops at the first failing statement (-b) and reports it on its error output.
bool runIsql(const QString &database, const QString &script, QString *output)
{
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                          QStringLiteral("UTF8"), QStringLiteral("-user"), QStringLiteral("SYSDBA")};
    if (!database.isEmpty())
        arguments << database;
    arguments << QStringLiteral("-i") << script;

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(isqlProgram(), arguments);
    if (!process.waitForStarted()) {
        *output = QStringLiteral("não foi possível executar %1: %2").arg(isqlProgram(), process.errorString());
        return false;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(kIsqlTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        *output = QStringLiteral("%1 não terminou a tempo").arg(isqlProgram());
        return false;
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    *output = errors;
    // isql may answer 0 after an error it only reported, so its error output decides too.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && errors.isEmpty();
}

// Records the scripts a database was built from in its schema-version table VERSAO_BANCO, when
// the scripts created one (a database built from an older release's scripts has none).
bool recordScripts(const QString &database, const QStringList &scripts, QString *output)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/corvane-versao-XXXXXX.sql"));
    if (!file.open()) {
        *output = file.errorString();
        return false;
    }
    QString sql = QStringLiteral("SET TERM ^ ;\nEXECUTE BLOCK AS\nBEGIN\n"
                                 "  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAO_BANCO')) THEN\n"
                                 "  BEGIN\n");
    for (const QString &script : scripts) {
        const QString insert = QStringLiteral("UPDATE OR INSERT INTO VERSAO_BANCO (SCRIPT) VALUES (%1) MATCHING (SCRIPT)")
                                   .arg(quotedSqlText(QFileInfo(script).fileName()));
        sql += QStringLiteral("    EXECUTE STATEMENT %1;\n").arg(quotedSqlText(insert));
    }
    sql += QStringLiteral("  END\nEND^\nSET TERM ; ^\nCOMMIT;\n");
    file.write(sql.toUtf8());
    file.flush();
    return runIsql(database, file.fileName(), output);
}

} // namespace

bool prepareFirebirdEnvironment(const QString &root, QString *error)
{
    const QString rootFolder = QDir::cleanPath(
        QDir(root.isEmpty() ? programPath(QStringLiteral("Firebird")) : root).absolutePath());

    QString rootInUse = rootFolder;
    if (!qEnvironmentVariableIsEmpty("FIREBIRD"))
        rootInUse = qEnvironmentVariable("FIREBIRD");
    const QString lockFolder = qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")
                                   ? rootFolder + QStringLiteral("/lock")
                                   : qEnvironmentVariable("FIREBIRD_LOCK");

    // A root someone else chose is theirs to keep; only ours is filled in.
    if (rootInUse == rootFolder) {
        if (!QDir().mkpath(rootFolder + QStringLiteral("/intl"))) {
            setError(error, QStringLiteral("Não foi possível criar a pasta %1").arg(rootFolder));
            return false;
        }
        if (!writeFileIfDifferent(rootFolder + QStringLiteral("/firebird.conf"), kServerModeLine, error))
            return false;
        const QString systemIntl = QString::fromLatin1(kSystemIntlFolder);
        if (!copyFileIfMissing(systemIntl + QStringLiteral("/libfbintl.so"),
                               rootFolder + QStringLiteral("/intl/libfbintl.so"), error))
            return false;
        if (QFileInfo::exists(systemIntl + QStringLiteral("/fbintl.conf"))
            && !copyFileIfMissing(systemIntl + QStringLiteral("/fbintl.conf"),
                                  rootFolder + QStringLiteral("/intl/fbintl.conf"), error))
            return false;
    }
    if (!QDir().mkpath(lockFolder)) {
        setError(error, QStringLiteral("Não foi possível criar a pasta %1").arg(lockFolder));
        return false;
    }
    if (qEnvironmentVariableIsEmpty("FIREBIRD"))
        qputenv("FIREBIRD", QFile::encodeName(rootFolder));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lockFolder));
    return true;
}

QString unfinishedUpgradeRecord(const QString &path)
{
    return path + QStringLiteral(".atualizacao-pendente");
}

QString unfinishedUpgrade(const QString &path)
{
    const QString record = unfinishedUpgradeRecord(path);
    if (!QFileInfo::exists(record))
        return QString();
    // The backup's name, when the record can be read by this user.
    QString backup;
    QFile file(record);
    if (file.open(QIODevice::ReadOnly))
        backup = QFileInfo(QString::fromUtf8(file.readAll()).trimmed()).fileName();
    const QString folder = QFileInfo(path).absolutePath();
    const QString copy = backup.isEmpty() ? QStringLiteral("feita antes dela")
                                          : QStringLiteral("feita antes dela (%1)")
                                                .arg(QDir::toNativeSeparators(QDir(folder).filePath(backup)));
    return QStringLiteral("O banco de dados %1 está com uma atualização de estrutura que não terminou: nenhum "
                          "programa pode usá-lo até que ela termine. Execute a atualização do banco de dados de "
                          "novo; ela restaura a cópia de segurança %2 e termina.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), copy);
}

QSqlDatabase openDatabase(const QString &connectionName, const ConnectionSettings &settings,
                          QString *error)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    if (!db.isValid()) {
        setError(error, QStringLiteral("O driver QIBASE do Qt não está disponível."));
        return db;
    }
    if (db.isOpen())
        db.close();

    const QString host = settings.host.trimmed();
    const bool embedded = host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                          || host == QLatin1String("127.0.0.1");
    // A file that may hold half of an upgrade is the upgrade's alone.
    if (embedded && !settings.upgrade) {
        const QString unfinished = unfinishedUpgrade(settings.path);
        if (!unfinished.isEmpty()) {
            setError(error, unfinished);
            return db;
        }
    }
    // The client library takes "host:path" for a server; a bare path opens the file in-process.
    db.setDatabaseName(embedded ? settings.path : host + QLatin1Char(':') + settings.path);
    db.setHostName(QString());
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        setError(error, db.lastError().text());
        return db;
    }
    return db;
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(db)
{
    m_active = m_db.isOpen() && m_db.transaction();
    if (!m_active)
        m_error = m_db.isOpen() ? m_db.lastError().text() : QStringLiteral("Conexão fechada.");
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::requireActive() const
{
    if (!m_active)
        throw DatabaseError(m_error.isEmpty() ? QStringLiteral("Nenhuma transação ativa.") : m_error);
}

void Transaction::commit()
{
    if (!m_active) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Nenhuma transação ativa.");
        throw DatabaseError(m_error);
    }
    if (!m_db.commit()) {
        m_error = m_db.lastError().text();
        if (m_error.trimmed().isEmpty())
            m_error = m_db.isOpen() ? QStringLiteral("Não foi possível confirmar a transação.")
                                    : QStringLiteral("Conexão fechada antes da confirmação da transação.");
        const QString commitError = m_error;
        rollback();
        m_error = commitError;
        throw DatabaseError(commitError);
    }
    m_active = false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (!m_db.rollback())
        m_error = m_db.lastError().text();
}

QStringList scriptFiles(const QString &scriptsFolder)
{
    const QDir folder(scriptsFolder);
    QStringList names = folder.entryList({QStringLiteral("*.sql")}, QDir::Files);
    std::sort(names.begin(), names.end()); // plain byte order: "001_..." before "010_..."
    QStringList paths;
    for (const QString &name : names)
        paths << folder.filePath(name);
    return paths;
}

bool createDatabase(const QString &path, const QString &scriptsFolder, QString *error)
{
    const QString databasePath = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(databasePath)) {
        setError(error, QStringLiteral("O banco de dados %1 já existe.").arg(databasePath));
        return false;
    }
    if (!QFileInfo(scriptsFolder).isDir()) {
        setError(error, QStringLiteral("A pasta de scripts %1 não existe.").arg(scriptsFolder));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(databasePath).absolutePath())) {
        setError(error, QStringLiteral("Não foi possível criar a pasta de %1.").arg(databasePath));
        return false;
    }

    QTemporaryFile createScript(QDir::tempPath() + QStringLiteral("/corvane-create-XXXXXX.sql"));
    if (!createScript.open()) {
        setError(error, createScript.errorString());
        return false;
    }
    const QString createStatement =
        QStringLiteral("CREATE DATABASE %1 USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n")
            .arg(quotedSqlText(databasePath));
    createScript.write(createStatement.toUtf8());
    createScript.flush();

    QString output;
    if (!runIsql(QString(), createScript.fileName(), &output)) {
        setError(error, QStringLiteral("CREATE DATABASE %1: %2").arg(databasePath, output));
        QFile::remove(databasePath);
        return false;
    }
    const QStringList scripts = scriptFiles(scriptsFolder);
    for (const QString &script : scripts) {
        if (!runIsql(databasePath, script, &output)) {
            setError(error, QStringLiteral("%1: %2").arg(QFileInfo(script).fileName(), output));
            QFile::remove(databasePath); // a half-built database must not pass for a good one
            return false;
        }
    }
    if (!recordScripts(databasePath, scripts, &output)) {
        setError(error, QStringLiteral("VERSAO_BANCO: %1").arg(output));
        QFile::remove(databasePath);
        return false;
    }
    return true;
}

bool runScripts(const QString &path, const QString &scriptsFolder, QString *error)
{
    QString output;
    for (const QString &script : scriptFiles(scriptsFolder)) {
        if (!runIsql(QFileInfo(path).absoluteFilePath(), script, &output)) {
            setError(error, QStringLiteral("%1: %2").arg(QFileInfo(script).fileName(), output));
            return false;
        }
    }
    return true;
}

} // namespace corvane::db
