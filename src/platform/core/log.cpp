#include "platform/core/log.h"

#include "platform/core/beforeoutput.h"
#include "platform/core/paths.h"

#include <QFile>
#include <QHash>
#include <QStringEncoder>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

QByteArray encodeLine(const QString &line)
{
    // One encoder per thread: opening the code page's converter costs more than a line.
    thread_local QStringEncoder encoder("windows-1252");
    if (!encoder.isValid())
        return line.toLatin1();
    encoder.resetState();
    return encoder.encode(line);
}

[[noreturn]] void fail(const QString &fileName, const char *what)
{
    throw std::runtime_error(QStringLiteral("%1 %2: %3")
                                 .arg(QString::fromLatin1(what), fileName,
                                      QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Counts the line ends in [from, to) of the open file.
qint64 countLines(int fd, qint64 from, qint64 to)
{
    qint64 lines = 0;
    char buffer[65536];
    qint64 offset = from;
    while (offset < to) {
        const ssize_t n = ::pread(fd, buffer, size_t(qMin<qint64>(sizeof buffer, to - offset)), offset);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n')
                ++lines;
        }
        offset += n;
    }
    return lines;
}

// Bytes a file must stay below its limit by for a line to go out without the lock.
constexpr qint64 MargemSemTrava = 64 * 1024 * 1024;

// Closes the descriptor (releasing its lock) on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

LogFile::LogFile(QString fileName, qint64 limit) : m_fileName(std::move(fileName)), m_limit(limit) {}

LogFile::~LogFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString LogFile::formatLine(const QDateTime &now, const QString &text)
{
    if (!now.isValid())
        return QStringLiteral("[] : ") + text;
    // "[dd/MM/yyyy HH:mm:ss] : " written by hand: a date pattern goes through the locale's
    // formatter, which costs more than the rest of the line.
    const QDate d = now.date();
    const QTime t = now.time();
    char carimbo[40];
    const int n = std::snprintf(carimbo, sizeof carimbo, "[%02d/%02d/%04d %02d:%02d:%02d] : ", d.day(), d.month(),
                                d.year(), t.hour(), t.minute(), t.second());
    QString linha;
    linha.reserve(n + text.size());
    linha += QLatin1String(carimbo, n);
    linha += text;
    return linha;
}

void LogFile::append(const QString &text, const QDateTime &now)
{
    append(QList<std::pair<QDateTime, QString>>{{now, text}});
}

void LogFile::append(const QList<std::pair<QDateTime, QString>> &lines)
{
    if (lines.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(m_fileName);
    // The file stays open between lines; it is opened again only when its name now leads to
    // another file (removed or replaced by a rotation or a backup).
    struct stat porNome {};
    if (m_fd >= 0 && (::stat(path.constData(), &porNome) != 0 || quint64(porNome.st_ino) != m_inode)) {
        ::close(m_fd);
        m_fd = -1;
        m_known = false;
    }
    if (m_fd < 0) {
        m_fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0)
            fail(m_fileName, "cannot open log");
        struct stat aberto {};
        m_inode = ::fstat(m_fd, &aberto) == 0 ? quint64(aberto.st_ino) : 0;
        m_known = false;
    }
    struct Descritor
    {
        int fd;
    } file{m_fd};
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        fail(m_fileName, "cannot read log");
    // The lock is held for this line only, and only where a restart may be near. A file whose
    // bytes stay this far below the limit, with these lines, can meet it neither in this call
    // nor in another process's meanwhile (every line holds at least its line end): one write in
    // append mode then lands whole at the end whatever the others do. So the display log, whose
    // limit is never near, costs no lock.
    qint64 maximo = 0;
    for (const auto &linha : lines)
        maximo += 2 * linha.second.size() + 64;
    struct Trava
    {
        int fd = -1;
        ~Trava()
        {
            if (fd >= 0)
                ::flock(fd, LOCK_UN);
        }
    } trava;
    if (qint64(info.st_size) + maximo + MargemSemTrava >= m_limit) {
        while (::flock(file.fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                fail(m_fileName, "cannot lock log");
        }
        trava.fd = file.fd;
        if (::fstat(file.fd, &info) != 0)
            fail(m_fileName, "cannot read log");
    }
    const qint64 size = info.st_size;
    if (!m_known || size < m_size) {
        // First use, or the file was emptied meanwhile. Every line holds at least its line
        // end, so a file of fewer bytes than the limit is below it: its size is bound enough
        // (the display log, whose limit is never near, is then never read).
        m_bound = size < m_limit;
        m_lines = m_bound ? size : countLines(file.fd, 0, size);
    } else if (size > m_size) {
        // Another process appended since our last line: count only what it added.
        m_lines += m_bound ? size - m_size : countLines(file.fd, m_size, size);
    }
    if (m_bound && m_lines >= m_limit) {
        m_lines = countLines(file.fd, 0, size);
        m_bound = false;
    }
    m_known = true;

    if (m_bound && m_lines + lines.size() >= m_limit) {
        // The limit may be met inside this call: the count must be exact.
        m_lines = countLines(file.fd, 0, size);
        m_bound = false;
    }
    QByteArray bytes;
    m_size = size;
    bool restart = false;
    for (const auto &[now, text] : lines) {
        if (m_lines >= m_limit) {
            // What this call gathered before the restart goes with the file's old lines.
            bytes.clear();
            bytes += encodeLine(formatLine(now, QString::fromLatin1(TextoLimiteLog))) + "\r\n";
            m_lines = 1;
            m_bound = false;
            m_size = 0;
            restart = true;
        }
        bytes += encodeLine(formatLine(now, text)) + "\r\n";
        m_lines += 1;
    }
    if (restart && ::ftruncate(file.fd, 0) != 0) {
        m_known = false;
        fail(m_fileName, "cannot restart log");
    }
    if (!writeAll(file.fd, bytes)) {
        m_known = false;
        fail(m_fileName, "cannot write log");
    }
    m_size += bytes.size();
}

namespace {

// One LogFile per file name, so that the line count survives between calls.
LogFile &logFor(const QString &name, qint64 limit)
{
    static QHash<QString, std::shared_ptr<LogFile>> logs;
    const QString fileName = programPath(name);
    auto &log = logs[fileName];
    if (!log)
        log = std::make_shared<LogFile>(fileName, limit);
    return *log;
}

} // namespace

void Log(const QString &texto)
{
    logFor(QStringLiteral("logPDV.txt"), LimiteLogPDV).append(texto);
}

void LogSemFalha(const QString &texto) noexcept
{
    try {
        Log(texto);
    } catch (...) {
        // A log that cannot be written must not stop the sale or the screen.
    }
}

namespace {

// The display log's gathered lines (the sale screen's thread writes them).
QList<std::pair<QDateTime, QString>> &linhasDisplay()
{
    static QList<std::pair<QDateTime, QString>> *linhas = [] {
        static QList<std::pair<QDateTime, QString>> l;
        // Written before any print or stored sale, and at exit (after the logs' table was
        // made, so before it goes).
        logFor(QStringLiteral("logDisplay.txt"), LimiteLogDisplay);
        registerBeforeOutput(&DescarregaLogDisplay);
        std::atexit(&DescarregaLogDisplay);
        return &l;
    }();
    return *linhas;
}

constexpr int LinhasDisplayJuntas = 200;

} // namespace

void LogDisplay(const QString &texto) noexcept
{
    try {
        QList<std::pair<QDateTime, QString>> &linhas = linhasDisplay();
        linhas.append({core::agoraAoSegundo(), texto});
        if (linhas.size() >= LinhasDisplayJuntas)
            DescarregaLogDisplay();
    } catch (...) {
        // The sale screen never stops on its display log.
    }
}

void DescarregaLogDisplay() noexcept
{
    try {
        QList<std::pair<QDateTime, QString>> &linhas = linhasDisplay();
        if (linhas.isEmpty())
            return;
        const QList<std::pair<QDateTime, QString>> juntas = std::exchange(linhas, {});
        logFor(QStringLiteral("logDisplay.txt"), LimiteLogDisplay).append(juntas);
    } catch (...) {
        // The sale screen never stops on its display log.
    }
}

} // namespace corvane
