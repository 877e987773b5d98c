/*
 * Runs one private Firebird server per test process and gives each test its own database on it. On
 * first use, ServidorFirebird::instancia() builds the server. A SYSDBA security database is made
 * once per build folder with isql-fb in embedded mode, and then copied into a fresh root under the
 * temporary folder. /usr/sbin/firebird is then forked, with FIREBIRD and FIREBIRD_LOCK pointing at
 * that root and a free loopback port. BaseServidorTeste copies the server template into the root's
 * dados folder under a numbered name and opens named Qt SQL connections to it. It runs statements
 * through those connections or through isql-fb, and removes the connections and the file when
 * destroyed.
 */
#include "support/servidor_firebird.h"

#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace corvane::test {

namespace {

const char *const kLibFirebird = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char *const kServidor = "/usr/sbin/firebird";
const char *const kSecuritySql = "/usr/share/firebird/3.0/security.sql";
// Time, in milliseconds, allowed for isql-fb to start and for the server to accept a connection.
constexpr int kEsperaMs = 20000;

QString binaryDir()
{
    return QStringLiteral(CORVANE_BINARY_DIR);
}

bool escreve(const QString &arquivo, const QByteArray &conteudo)
{
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}

// Copies the character-set library into a root (a symbolic link is not followed by the engine).
bool preparaIntl(const QString &raiz)
{
    QDir().mkpath(raiz + QStringLiteral("/intl"));
    for (const char *nome : {"libfbintl.so", "fbintl.conf"}) {
        const QString origem = QString::fromLatin1(kLibFirebird) + QStringLiteral("/intl/") + QLatin1String(nome);
        const QString destino = raiz + QStringLiteral("/intl/") + QLatin1String(nome);
        // Files already present are kept, so a second call on the same root copies nothing.
        if (!QFile::exists(destino) && !QFile::copy(origem, destino))
            return false;
    }
    return true;
}

// Runs isql-fb with the environment given; answers false with its messages in `saida`.
bool executaIsql(const QStringList &argumentos, const QByteArray &entrada, const QProcessEnvironment &ambiente,
                 QString *saida, QString *erros)
{
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral("isql-fb"), argumentos);
    if (!p.waitForStarted(kEsperaMs)) {
        *erros = p.errorString();
        return false;
    }
    // The script goes in on standard input. Closing the channel ends that input, so isql-fb runs
    // the script and exits.
    p.write(entrada);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        *erros = QStringLiteral("isql-fb did not finish in time");
        return false;
    }
    *saida = QString::fromUtf8(p.readAllStandardOutput());
    *erros = QString::fromUtf8(p.readAllStandardError()).trimmed();
    // Any text on standard error counts as failure, even with exit code 0.
    return p.exitCode() == 0 && erros->isEmpty();
}

// The security database of the tests' servers, with its SYSDBA password, built once per build
// folder (parallel processes wait on the lock while one builds it).
bool segurancaModelo(QString *arquivo, QString *senha, QString *erro)
{
    const QString pasta = binaryDir() + QStringLiteral("/test-firebird-servidor");
    QDir().mkpath(pasta);
    *arquivo = pasta + QStringLiteral("/security3.fdb");
    const QString arquivoSenha = pasta + QStringLiteral("/senha");
    // The template counts as ready only when the database exists and the password file holds
    // non-empty text.
    auto le = [&] {
        QFile f(arquivoSenha);
        if (!QFile::exists(*arquivo) || !f.open(QIODevice::ReadOnly))
            return false;
        *senha = QString::fromLatin1(f.readAll()).trimmed();
        return !senha->isEmpty();
    };
    if (le())
        return true;
    QLockFile trava(pasta + QStringLiteral("/modelo.lock"));
    // A stale lock time of 0 keeps a long build's lock from being taken over for its age. tryLock
    // waits up to 5 minutes.
    trava.setStaleLockTime(0);
    if (!trava.tryLock(5 * 60 * 1000)) {
        *erro = QStringLiteral("cannot lock ") + pasta;
        return false;
    }
    // Checked again under the lock, because another process may have built the template while this
    // one waited.
    if (le())
        return true;

    // Built embedded, under a root of its own, then moved into place.
    QTemporaryDir raiz(pasta + QStringLiteral("/construcao-XXXXXX"));
    if (!raiz.isValid() || !preparaIntl(raiz.path())) {
        *erro = QStringLiteral("cannot prepare a Firebird root in ") + pasta;
        return false;
    }
    const QString novo = raiz.path() + QStringLiteral("/security3.fdb");
    // This root's firebird.conf names the new file as the security database, so the script's
    // CREATE DATABASE makes that file, security.sql fills it, and the SYSDBA user is stored in it.
    escreve(raiz.path() + QStringLiteral("/firebird.conf"),
            QStringLiteral("ServerMode = Super\nSecurityDatabase = %1\n").arg(novo).toUtf8());
    QDir().mkpath(raiz.path() + QStringLiteral("/lock"));
    QString gerada;
    // Picks 24 characters from a 32-character alphabet; bounded(32) gives an index from 0 to 31.
    for (int i = 0; i < 24; ++i)
        gerada += QLatin1Char("abcdefghijkmnpqrstuvwxyz23456789"[QRandomGenerator::global()->bounded(32)]);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // FIREBIRD makes the embedded engine use this root's firebird.conf and intl files;
    // FIREBIRD_LOCK keeps its lock files apart.
    ambiente.insert(QStringLiteral("FIREBIRD"), raiz.path());
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), raiz.path() + QStringLiteral("/lock"));
    const QByteArray script = QStringLiteral("CREATE DATABASE '%1';\nINPUT '%2';\nCOMMIT;\n"
                                             "CREATE OR ALTER USER SYSDBA PASSWORD '%3' USING PLUGIN Srp;\nCOMMIT;\n")
                                  .arg(novo, QString::fromLatin1(kSecuritySql), gerada)
                                  .toUtf8();
    QString saida;
    // Only a user name is passed; the connection is embedded, through the root set in the
    // environment.
    if (!executaIsql({QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")}, script, ambiente,
                     &saida, erro))
        return false;
    // The finished file replaces any earlier one in the build folder. The temporary root is
    // removed when raiz leaves scope.
    QFile::remove(*arquivo);
    if (!QFile::copy(novo, *arquivo) || !escreve(arquivoSenha, gerada.toLatin1())) {
        *erro = QStringLiteral("cannot store the security database in ") + pasta;
        return false;
    }
    *senha = gerada;
    return true;
}

sockaddr_in enderecoLocal(int porta)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port the system hands out free on 127.0.0.1 at this moment.
int portaLivre()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return 0;
    // Binding port 0 makes the kernel choose a free port, read back with getsockname. The socket
    // is then closed, so the port is free only at that moment; 0 is returned when any step fails.
    sockaddr_in a = enderecoLocal(0);
    socklen_t n = sizeof a;
    int porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        porta = ntohs(a.sin_port);
    ::close(s);
    return porta;
}

bool aceitaConexao(int porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in a = enderecoLocal(porta);
    // A successful connect only shows that something listens on that loopback port, not which
    // process.
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool processoVivo(qint64 pid)
{
    int estado = 0;
    // While the child runs, waitpid with WNOHANG returns 0. Once it has exited, the call reaps it
    // and returns its pid, so the answer turns false. For a process that is not this one's child
    // it returns -1, so false as well.
    return pid > 0 && ::waitpid(static_cast<pid_t>(pid), &estado, WNOHANG) == 0;
}

// Give each database file and each connection name a distinct number in this process, starting at
// 1, since fetch_add returns the previous value.
std::atomic<int> contadorBases{0};
std::atomic<int> contadorConexoes{0};

// Splits a script at semicolons outside single-quoted text, trimming each piece and dropping empty
// ones. For example, "INSERT INTO T VALUES ('a;b'); ;COMMIT" gives two commands. A doubled quote
// inside a literal toggles twice, leaving the state unchanged.
QStringList divideComandos(const QString &sql)
{
    QStringList comandos;
    QString atual;
    bool aspas = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            aspas = !aspas;
        if (c == QLatin1Char(';') && !aspas) {
            if (!atual.trimmed().isEmpty())
                comandos << atual.trimmed();
            atual.clear();
            continue;
        }
        atual += c;
    }
    if (!atual.trimmed().isEmpty())
        comandos << atual.trimmed();
    return comandos;
}

} // namespace

ServidorFirebird &ServidorFirebird::instancia()
{
    // A function-local static, so the server starts on the first call and is destroyed at process
    // exit. A failed start is not retried.
    static ServidorFirebird servidor;
    return servidor;
}

ServidorFirebird::ServidorFirebird()
{
    // Covers a failure that left no message, e.g. isql-fb exiting non-zero with nothing on
    // standard error.
    if (!inicia() && m_erro.isEmpty())
        m_erro = QStringLiteral("the Firebird server did not start");
}

ServidorFirebird::~ServidorFirebird()
{
    // Sends SIGTERM first, then checks up to 50 times, 20 ms apart (about 1 s), before SIGKILL.
    // processoVivo reaps the child once it has exited.
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        for (int i = 0; i < 50 && processoVivo(m_pid); ++i)
            QThread::msleep(20);
        if (processoVivo(m_pid)) {
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
            ::waitpid(static_cast<pid_t>(m_pid), nullptr, 0);
        }
    }
    // Removing the root also deletes every database file left in its dados folder.
    if (!m_raiz.isEmpty())
        QDir(m_raiz).removeRecursively();
}

QString ServidorFirebird::host() const
{
    return QStringLiteral("127.0.0.1/%1").arg(m_porta);
}

QString ServidorFirebird::pastaDados() const
{
    return m_raiz + QStringLiteral("/dados");
}

bool ServidorFirebird::inicia()
{
    if (!QFile::exists(QString::fromLatin1(kServidor))) {
        m_erro = QStringLiteral("%1 is missing (package firebird3.0-server)").arg(QLatin1String(kServidor));
        return false;
    }
    QString modelo;
    if (!segurancaModelo(&modelo, &m_senha, &m_erro))
        return false;

    QTemporaryDir raiz(QDir::tempPath() + QStringLiteral("/corvane-fbserver-XXXXXX"));
    // The server keeps using the root after this QTemporaryDir object goes, so the destructor
    // removes it instead.
    raiz.setAutoRemove(false);
    if (!raiz.isValid()) {
        m_erro = QStringLiteral("cannot create the server's folder");
        return false;
    }
    m_raiz = raiz.path();
    QDir().mkpath(m_raiz + QStringLiteral("/lock"));
    QDir().mkpath(pastaDados());
    const QString seguranca = m_raiz + QStringLiteral("/security3.fdb");
    if (!preparaIntl(m_raiz) || !QFile::copy(modelo, seguranca)) {
        m_erro = QStringLiteral("cannot prepare the server's root ") + m_raiz;
        return false;
    }
    QFile::setPermissions(seguranca, QFile::ReadOwner | QFile::WriteOwner);

    // A port taken between the choice and the server's bind makes the server end: another try.
    for (int tentativa = 0; tentativa < 8; ++tentativa) {
        const int porta = portaLivre();
        // A failed port lookup uses up one of the 8 tries.
        if (porta == 0)
            continue;
        // The config is rewritten on each try with that try's port. DatabaseAccess = Restrict
        // limits the server to files under dados, where BaseServidorTeste puts its databases.
        escreve(m_raiz + QStringLiteral("/firebird.conf"),
                QStringLiteral("ServerMode = Super\n"
                               "RemoteServicePort = %1\n"
                               "RemoteBindAddress = 127.0.0.1\n"
                               "SecurityDatabase = %2\n"
                               "DatabaseAccess = Restrict %3\n"
                               "AuthServer = Srp\n"
                               "WireCrypt = Enabled\n")
                    .arg(porta)
                    .arg(seguranca, pastaDados())
                    .toUtf8());
        // Everything the child needs is prepared before the fork: after it only plain system
        // calls run (the test process may have other threads).
        QList<QByteArray> ambiente;
        // Inherited FIREBIRD and FIREBIRD_LOCK values are dropped, so only this root's values
        // reach the server.
        for (const QString &v : QProcessEnvironment::systemEnvironment().toStringList()) {
            if (!v.startsWith(QLatin1String("FIREBIRD=")) && !v.startsWith(QLatin1String("FIREBIRD_LOCK=")))
                ambiente << v.toLocal8Bit();
        }
        ambiente << "FIREBIRD=" + QFile::encodeName(m_raiz);
        ambiente << "FIREBIRD_LOCK=" + QFile::encodeName(m_raiz + QStringLiteral("/lock"));
        // envp points into the QByteArrays in ambiente, which stay alive through the fork and the
        // child's execle.
        std::vector<char *> envp;
        for (QByteArray &v : ambiente)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        const QByteArray log = QFile::encodeName(m_raiz + QStringLiteral("/servidor.log"));
        // O_CLOEXEC keeps this descriptor out of the exec'd server; the copies dup2 makes on 1 and
        // 2 do not carry the flag and stay open.
        const int fdLog = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // Taken before the fork, so the child can tell whether the parent died before the death
        // signal was armed.
        const pid_t pai = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            if (fdLog >= 0)
                ::close(fdLog);
            m_erro = QStringLiteral("fork failed");
            return false;
        }
        if (pid == 0) {
            // The server must not outlive the test process, even one killed by a time-out.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // PR_SET_PDEATHSIG covers only a parent that dies after the call. A parent already
            // gone shows up as a different getppid().
            if (::getppid() != pai)
                ::_exit(1);
            if (fdLog >= 0) {
                ::dup2(fdLog, 1);
                ::dup2(fdLog, 2);
            }
            ::execle(kServidor, kServidor, static_cast<char *>(nullptr), envp.data());
            ::_exit(127);
        }
        if (fdLog >= 0)
            ::close(fdLog);
        m_pid = pid;
        const QDeadlineTimer prazo(kEsperaMs);
        bool pronto = false;
        // Polls every 50 ms until the port accepts a connection, the child exits, or 20 s pass.
        while (!prazo.hasExpired() && processoVivo(m_pid)) {
            if (aceitaConexao(porta)) {
                pronto = true;
                break;
            }
            QThread::msleep(50);
        }
        // Another server that took the port answers too: ours must still be running.
        QThread::msleep(100);
        if (pronto && processoVivo(m_pid)) {
            m_porta = porta;
            return true;
        }
        // A failed try kills and reaps its child before the next port is tried.
        if (processoVivo(m_pid)) {
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
            ::waitpid(static_cast<pid_t>(m_pid), nullptr, 0);
        }
        m_pid = 0;
    }
    // After 8 failed tries, the server log, which every try appended to, becomes the message.
    QFile log(m_raiz + QStringLiteral("/servidor.log"));
    log.open(QIODevice::ReadOnly);
    m_erro = QStringLiteral("the Firebird server did not start: ") + QString::fromUtf8(log.readAll());
    return false;
}

// Each test gets its own copy of the server template, named by the counter, e.g. BASE-1.FDB for
// the first one in this process. On failure m_caminho stays empty and m_erro says why.
BaseServidorTeste::BaseServidorTeste()
{
    ServidorFirebird &servidor = ServidorFirebird::instancia();
    if (!servidor.iniciado()) {
        m_erro = servidor.erro();
        return;
    }
    const QString caminho = servidor.pastaDados()
                            + QStringLiteral("/BASE-%1.FDB").arg(contadorBases.fetch_add(1) + 1);
    if (!QFile::copy(TestProgramFolder::serverTemplate(), caminho)) {
        m_erro = QStringLiteral("cannot copy the server template to ") + caminho;
        return;
    }
    QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner);
    m_caminho = caminho;
}

BaseServidorTeste::~BaseServidorTeste()
{
    // Every connection name handed out by conexao() is closed and unregistered before the file is
    // removed.
    for (const QString &nome : std::as_const(m_conexoes)) {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    if (!m_caminho.isEmpty())
        QFile::remove(m_caminho);
}

db::ConnectionSettings BaseServidorTeste::settings() const
{
    const ServidorFirebird &servidor = ServidorFirebird::instancia();
    db::ConnectionSettings s;
    s.host = servidor.host();
    s.path = m_caminho;
    s.user = servidor.usuario();
    s.password = servidor.senha();
    return s;
}

QSqlDatabase BaseServidorTeste::conexao()
{
    // A fresh connection name on every call. It is recorded even when opening fails, so the
    // destructor still removes it.
    const QString nome = QStringLiteral("test-servidor-%1").arg(contadorConexoes.fetch_add(1) + 1);
    QString erro;
    QSqlDatabase db = db::openDatabase(nome, settings(), &erro);
    m_conexoes << nome;
    if (!db.isOpen())
        ADD_FAILURE() << "cannot open " << m_caminho.toStdString() << " on the server: " << erro.toStdString();
    return db;
}

void BaseServidorTeste::exec(QSqlDatabase db, const QString &sql)
{
    // All statements share one transaction. The first failing one is reported and returns before
    // the commit.
    db::Transaction transacao(db);
    if (!transacao.isActive()) {
        ADD_FAILURE() << "no transaction: " << transacao.lastError().toStdString();
        return;
    }
    for (const QString &comando : divideComandos(sql)) {
        QSqlQuery q(db);
        if (!q.exec(comando)) {
            ADD_FAILURE() << comando.toStdString() << "\n-> " << q.lastError().text().toStdString();
            return;
        }
    }
    try {
        // commit() reports failure by throwing db::DatabaseError, which becomes a test failure
        // here.
        transacao.commit();
    } catch (const db::DatabaseError &e) {
        ADD_FAILURE() << "commit: " << e.what();
    }
}

void BaseServidorTeste::exec(const QString &sql)
{
    exec(conexao(), sql);
}

QVariant BaseServidorTeste::valor(const QString &sql)
{
    // Opens a new connection and returns the first column of the first row; no commit is made.
    QSqlDatabase db = conexao();
    db::Transaction transacao(db);
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << "\n-> " << q.lastError().text().toStdString();
        return {};
    }
    return q.value(0);
}

QString BaseServidorTeste::isql(const QString &sql) const
{
    const ServidorFirebird &servidor = ServidorFirebird::instancia();
    QString saida, erros;
    // Goes over the network to host:path with the server's credentials, in UTF8. The output, empty
    // if isql-fb did not finish, is returned either way.
    if (!executaIsql({QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-user"),
                      servidor.usuario(), QStringLiteral("-password"), servidor.senha(),
                      servidor.host() + QLatin1Char(':') + m_caminho},
                     sql.toUtf8(), QProcessEnvironment::systemEnvironment(), &saida, &erros))
        ADD_FAILURE() << "isql-fb: " << erros.toStdString();
    return saida;
}

void BaseServidorTeste::aplicaDemo()
{
    // Each script in demo/server runs in the order db::scriptFiles gives, followed by a COMMIT. An
    // unreadable script stops the rest.
    for (const QString &script : db::scriptFiles(QStringLiteral(CORVANE_DB_DIR) + QStringLiteral("/demo/server"))) {
        QFile f(script);
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << script.toStdString();
            return;
        }
        isql(QString::fromUtf8(f.readAll()) + QStringLiteral("\nCOMMIT;\n"));
    }
}

void BaseServidorTeste::configuraTerminal(QSqlDatabase local) const
{
    const ServidorFirebird &servidor = ServidorFirebird::instancia();
    db::Transaction transacao(local);
    QSqlQuery q(local);
    // Updates every PARAMETROS row of the local database to point at this test's database on the
    // server.
    q.prepare(QStringLiteral("UPDATE PARAMETROS SET BANCO_HOST = ?, BANCO_CAMINHO_BASE = ?"));
    q.addBindValue(servidor.host());
    q.addBindValue(m_caminho);
    if (!q.exec())
        ADD_FAILURE() << "PARAMETROS: " << q.lastError().text().toStdString();
    try {
        transacao.commit();
    } catch (const db::DatabaseError &e) {
        ADD_FAILURE() << "PARAMETROS: " << e.what();
    }
    // The server's user and password go to CFG/cfg.ini under the application folder, since
    // PARAMETROS receives only host and path here.
    const QString pastaCfg = PastaAplicativo() + QStringLiteral("/CFG");
    QDir().mkpath(pastaCfg);
    IniFile ini(pastaCfg + QStringLiteral("/cfg.ini"));
    ini.writeString(QStringLiteral("Servidor"), QStringLiteral("Usuario"), servidor.usuario());
    ini.writeString(QStringLiteral("Servidor"), QStringLiteral("Senha"), servidor.senha());
    if (!ini.save())
        ADD_FAILURE() << "cannot write " << ini.fileName().toStdString();
}

} // namespace corvane::test
