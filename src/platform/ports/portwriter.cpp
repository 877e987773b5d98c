/*
 * Implements PortWriter on POSIX calls for files and devices, QSerialPort for ttys and the lp
 * command for CUPS queues, chosen by the target's kind in open, write and close. The job lock has
 * two layers: jobMutex gives one process-wide QMutex per kind and path, and lockFd adds an flock
 * on the descriptor, each bounded by lockTimeoutMs. File and device writes use non-blocking
 * descriptors with poll and a transfer deadline, serial writes wait for the driver's buffer to
 * drain, and CUPS writes only gather bytes until close hands them to lp. Failure texts pass
 * through setError, which ignores a null pointer.
 */
#include "platform/ports/portwriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSerialPort>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::ports {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString targetKey(const PortTarget &t)
{
    // Example: a Device target on "/dev/usb/lp0" keys as "1|/dev/usb/lp0", so the same path opened
    // as a File, keyed "0|/dev/usb/lp0", gets a separate mutex.
    return QString::number(int(t.kind)) + QLatin1Char('|') + t.path;
}

// The in-process half of the job lock: one mutex per target, created on first use and
// kept for the run.
QMutex &jobMutex(const PortTarget &t)
{
    static QMutex registryMutex;
    static QHash<QString, QMutex *> registry;
    QMutexLocker locker(&registryMutex);
    // operator[] inserts a null pointer for a new key, which is then filled; the mutexes are never
    // deleted, so the references handed out stay valid while the process runs.
    QMutex *&m = registry[targetKey(t)];
    if (!m)
        m = new QMutex;
    return *m;
}

QString busyText(const PortTarget &t)
{
    return QStringLiteral("A porta %1 está ocupada por outra impressão.").arg(t.description());
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The cross-process half of the job lock on a file or device: an exclusive flock,
// waited for at most `timeoutMs`.
bool lockFd(int fd, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Non-blocking attempts repeat every 10 ms until the deadline, so a held lock never blocks
        // past timeoutMs; an interrupted call is retried at once.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true; // the file system offers no locks: the in-process lock remains
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

} // namespace

PortWriter::PortWriter() = default;

PortWriter::~PortWriter()
{
    close();
}

bool PortWriter::isOpen() const
{
    return m_open;
}

bool PortWriter::isOpenOn(const PortTarget &target) const
{
    // Any difference in settings, such as a changed baud rate or truncate flag, means the port
    // must be opened again.
    if (!m_open || target.kind != m_target.kind || target.path != m_target.path
        || target.truncate != m_target.truncate || target.baudRate != m_target.baudRate)
        return false;
    // Serial and CUPS targets hold no descriptor, so matching settings suffice.
    if (m_fd < 0)
        return true;
    struct stat byName {};
    struct stat held {};
    // Comparing device and inode of the path now with those of the open descriptor detects a file
    // deleted or replaced; a path that no longer exists fails stat and answers false.
    return ::stat(QFile::encodeName(target.path).constData(), &byName) == 0 && ::fstat(m_fd, &held) == 0
           && byName.st_dev == held.st_dev && byName.st_ino == held.st_ino;
}

bool PortWriter::open(const PortTarget &target, QString *error)
{
    if (m_open)
        close();
    // The target is stored before any check, so a later write on a writer whose opening failed
    // still names the port in its error text.
    m_target = target;
    if (target.path.isEmpty()) {
        setError(error, target.port.trimmed().isEmpty()
                            ? QStringLiteral("Porta da impressora não informada.")
                            : QStringLiteral("A porta %1 não tem destino configurado.").arg(target.port));
        return false;
    }
    switch (target.kind) {
    case PortTarget::Kind::File:
    case PortTarget::Kind::Device: {
        // Non-blocking: opening a device or a pipe with nobody behind it fails at once, and a
        // printer that takes no bytes is waited for in writeFd with a limit.
        // Every job goes to the end: a file kept open while somebody else empties or extends it
        // (the drawer's own opening, another instance) gets no hole and overwrites nothing.
        int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_APPEND;
        if (target.kind == PortTarget::Kind::File)
            flags |= O_CREAT | (target.truncate ? O_TRUNC : 0);
        const QByteArray path = QFile::encodeName(target.path);
        int fd;
        do {
            fd = ::open(path.constData(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            setError(error, QStringLiteral("Não foi possível abrir a porta %1: %2")
                                .arg(target.description(), systemError(errno)));
            return false;
        }
        m_fd = fd;
        break;
    }
    case PortTarget::Kind::Serial: {
        auto serial = std::make_unique<QSerialPort>();
        serial->setPortName(target.path);
        if (!serial->open(QIODevice::WriteOnly)) {
            setError(error, QStringLiteral("Não foi possível abrir a porta %1: %2")
                                .arg(target.description(), serial->errorString()));
            return false;
        }
        // Settings are applied after opening and in order; the chain stops at the first failing
        // setter, whose reason errorString then reports.
        const bool configured = serial->setBaudRate(target.baudRate)
                                && serial->setDataBits(QSerialPort::Data8)
                                && serial->setParity(QSerialPort::NoParity)
                                && serial->setStopBits(QSerialPort::OneStop)
                                && serial->setFlowControl(QSerialPort::NoFlowControl);
        if (!configured) {
            setError(error, QStringLiteral("Não foi possível configurar a porta %1: %2")
                                .arg(target.description(), serial->errorString()));
            serial->close();
            return false;
        }
        m_serial = std::move(serial);
        break;
    }
    case PortTarget::Kind::Cups:
        // Nothing is opened for a queue; the cleared buffer starts a fresh job that close will
        // send.
        m_cupsJob.clear();
        break;
    }
    // m_open becomes true only here, so every failed branch above leaves the writer closed.
    m_open = true;
    return true;
}

bool PortWriter::write(const QByteArray &bytes, QString *error)
{
    if (!m_open) {
        setError(error, QStringLiteral("A porta %1 não está aberta.").arg(m_target.description()));
        return false;
    }
    if (m_target.kind == PortTarget::Kind::Cups) {
        m_cupsJob += bytes; // the spooler gets the whole job on close
        return true;
    }
    QMutex &mutex = jobMutex(m_target);
    // Waits up to lockTimeoutMs for another thread's job on the same target; the flock in writeFd
    // adds its own wait with the same bound.
    if (!mutex.tryLock(lockTimeoutMs)) {
        setError(error, busyText(m_target));
        return false;
    }
    const bool ok = m_target.kind == PortTarget::Kind::Serial ? writeSerial(bytes, error)
                                                              : writeFd(bytes, error);
    mutex.unlock();
    return ok;
}

bool PortWriter::writeFd(const QByteArray &bytes, QString *error)
{
    if (!lockFd(m_fd, lockTimeoutMs)) {
        setError(error, busyText(m_target));
        return false;
    }
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    QDeadlineTimer deadline(m_transferTimeoutMs);
    // Partial writes advance data and left until every byte is out; the one deadline covers the
    // whole job, not each write.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The printer is not taking bytes now: wait for it, up to the limit.
                pollfd p{m_fd, POLLOUT, 0};
                const int r = deadline.hasExpired() ? 0 : ::poll(&p, 1, int(deadline.remainingTime()));
                // errno is saved at once because building the error text can change it; when the
                // deadline had already expired poll is skipped and r is 0, reported as a timeout.
                const int motivo = errno;
                if (r > 0 || (r < 0 && motivo == EINTR))
                    continue;
                setError(error, QStringLiteral("Não foi possível escrever na porta %1: %2")
                                    .arg(m_target.description(), r == 0 ? QStringLiteral("tempo esgotado")
                                                                        : systemError(motivo)));
                ok = false;
                break;
            }
            setError(error, QStringLiteral("Não foi possível escrever na porta %1: %2")
                                .arg(m_target.description(), systemError(errno)));
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    ::flock(m_fd, LOCK_UN);
    return ok;
}

bool PortWriter::writeSerial(const QByteArray &bytes, QString *error)
{
    // The time the bytes need at the port's speed (10 bits a byte), on top of the limit.
    const qint64 needed = qint64(bytes.size()) * 10000 / qMax(m_target.baudRate, 1);
    QDeadlineTimer deadline(m_transferTimeoutMs + needed);
    if (m_serial->write(bytes) != bytes.size()) {
        setError(error, QStringLiteral("Não foi possível escrever na porta %1: %2")
                            .arg(m_target.description(), m_serial->errorString()));
        return false;
    }
    while (m_serial->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !m_serial->waitForBytesWritten(int(deadline.remainingTime()))) {
            const QString why = m_serial->error() == QSerialPort::NoError
                                    ? QStringLiteral("tempo esgotado")
                                    : m_serial->errorString();
            setError(error, QStringLiteral("Não foi possível escrever na porta %1: %2")
                                .arg(m_target.description(), why));
            // Discarding the unsent output keeps the rest of a failed job from reaching the
            // printer ahead of the next one.
            m_serial->clear(QSerialPort::Output);
            return false;
        }
    }
    return true;
}

bool PortWriter::sendCupsJob(QString *error)
{
    if (m_cupsJob.isEmpty())
        return true;
    QProcess lp;
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), m_target.path, QStringLiteral("-o"),
                                    QStringLiteral("raw")});
    if (!lp.waitForStarted(lockTimeoutMs)) {
        setError(error, QStringLiteral("Não foi possível enviar a impressão para a porta %1: %2")
                            .arg(m_target.description(), lp.errorString()));
        return false;
    }
    lp.write(m_cupsJob);
    // Closing the write channel gives lp the end of its input; without it lp would keep waiting
    // for more and the wait below would time out.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(m_transferTimeoutMs)) {
        lp.kill();
        lp.waitForFinished(1000);
        setError(error, QStringLiteral("Não foi possível enviar a impressão para a porta %1: %2")
                            .arg(m_target.description(), QStringLiteral("tempo esgotado")));
        return false;
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        QString why = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        if (why.isEmpty())
            why = QStringLiteral("lp terminou com o código %1").arg(lp.exitCode());
        setError(error, QStringLiteral("Não foi possível enviar a impressão para a porta %1: %2")
                            .arg(m_target.description(), why));
        return false;
    }
    return true;
}

bool PortWriter::close(QString *error)
{
    if (!m_open)
        return true;
    // The writer counts as closed before the work below, so a failed close is not repeated by the
    // destructor or a later call.
    m_open = false;
    bool ok = true;
    switch (m_target.kind) {
    case PortTarget::Kind::File:
    case PortTarget::Kind::Device:
        // EINTR from close is treated as success; the descriptor is dropped in every case.
        if (::close(m_fd) != 0 && errno != EINTR) {
            setError(error, QStringLiteral("Não foi possível fechar a porta %1: %2")
                                .arg(m_target.description(), systemError(errno)));
            ok = false;
        }
        m_fd = -1;
        break;
    case PortTarget::Kind::Serial:
        m_serial->close();
        m_serial.reset();
        break;
    case PortTarget::Kind::Cups:
        // The gathered job is sent here, so for a queue close is where delivery failures show; the
        // buffer is emptied whatever the result.
        ok = sendCupsJob(error);
        m_cupsJob.clear();
        break;
    }
    return ok;
}

bool writePortJob(const QString &port, const QByteArray &bytes, QString *error)
{
    PortWriter writer;
    if (!writer.open(resolvePort(port), error))
        return false;
    if (!writer.write(bytes, error)) {
        // This close passes no error pointer, so the caller receives the write's text.
        writer.close();
        return false;
    }
    return writer.close(error);
}

} // namespace corvane::ports
