/*
 * Builds the pseudo-terminal pair by running socat with two raw pty addresses linked inside a
 * private temporary folder. It waits for both links, resolves them to their device names and opens
 * the emulator's end non-blocking. A thread then polls that end and hands what it reads to
 * recebe(). desliga() reopens the program's device before anything is closed, stops and joins the
 * thread, closes the emulator's end and ends socat.
 */
#include "support/emulador_pty.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace corvane::test {

EmuladorPseudoTerminal::~EmuladorPseudoTerminal()
{
    // desliga() may already have run from a derived destructor. Each of its steps checks its own
    // state, so a second pass changes nothing more.
    desliga();
    if (m_reserva >= 0)
        ::close(m_reserva);
}

void EmuladorPseudoTerminal::inicia(const QString &ladoPrograma, const QString &ladoEmulador)
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        m_erro = QStringLiteral("socat não instalado (scripts/setup.sh)");
        return;
    }
    const QString lado1 = m_dir.filePath(ladoPrograma);
    const QString lado2 = m_dir.filePath(ladoEmulador);
    m_socat.start(socat, {QStringLiteral("pty,raw,echo=0,link=") + lado1,
                          QStringLiteral("pty,raw,echo=0,link=") + lado2});
    // socat creates the links asynchronously, so this polls every 10 ms for up to 60 s before
    // checking once more and reporting socat's standard error.
    const QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired() && !(QFileInfo::exists(lado1) && QFileInfo::exists(lado2)))
        QThread::msleep(10);
    if (!QFileInfo::exists(lado1) || !QFileInfo::exists(lado2)) {
        m_erro = QStringLiteral("socat não criou o par de terminais: ") + QString::fromLocal8Bit(m_socat.readAllStandardError());
        return;
    }
    m_porta = QFileInfo(lado1).symLinkTarget();
    m_fd = ::open(QFileInfo(lado2).symLinkTarget().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        m_erro = QStringLiteral("não abriu o lado do emulador (") + ladoEmulador + QLatin1Char(')');
        return;
    }
    m_thread = std::thread([this] { le(); });
}

void EmuladorPseudoTerminal::desliga()
{
    // The device is opened while socat still holds the pair, so its number is already held when
    // the pair disappears below.
    if (m_reserva < 0 && !m_porta.isEmpty())
        m_reserva = ::open(m_porta.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    m_parar = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(2000)) {
            m_socat.kill();
            m_socat.waitForFinished(2000);
        }
    }
}

void EmuladorPseudoTerminal::escreveLinha(const QByteArray &bytes)
{
    if (m_fd >= 0)
        (void)!::write(m_fd, bytes.constData(), size_t(bytes.size()));
}

void EmuladorPseudoTerminal::le()
{
    while (!m_parar) {
        pollfd p{m_fd, POLLIN, 0};
        // A 20 ms poll time-out lets the loop notice m_parar within about 20 ms even when nothing
        // arrives.
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        char buf[64];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0)
            recebe(buf, qsizetype(n));
    }
}

} // namespace corvane::test
