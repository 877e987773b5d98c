#include "support/emulador_balanca.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace corvane::test {

EmuladorBalanca::EmuladorBalanca()
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        m_erro = QStringLiteral("socat não instalado (scripts/setup.sh)");
        return;
    }
    const QString lado1 = m_dir.filePath(QStringLiteral("balanca"));
    const QString lado2 = m_dir.filePath(QStringLiteral("emulador"));
    m_socat.start(socat, {QStringLiteral("pty,raw,echo=0,link=") + lado1,
                          QStringLiteral("pty,raw,echo=0,link=") + lado2});
    const QDeadlineTimer prazo(5000);
    while (!prazo.hasExpired() && !(QFileInfo::exists(lado1) && QFileInfo::exists(lado2)))
        QThread::msleep(10);
    if (!QFileInfo::exists(lado1) || !QFileInfo::exists(lado2)) {
        m_erro = QStringLiteral("socat não criou o par de terminais: ") + QString::fromLocal8Bit(m_socat.readAllStandardError());
        return;
    }
    m_porta = QFileInfo(lado1).symLinkTarget();
    m_fd = ::open(QFileInfo(lado2).symLinkTarget().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        m_erro = QStringLiteral("não abriu o lado do emulador");
        return;
    }
    m_thread = std::thread([this] { atende(); });
}

EmuladorBalanca::~EmuladorBalanca()
{
    desliga();
    if (m_reserva >= 0)
        ::close(m_reserva);
}

void EmuladorBalanca::desliga()
{
    // The scale's name stays ours until the emulator goes: holding its terminal keeps the kernel
    // from handing the same /dev/pts number to another test's emulator (run in parallel), whose
    // scale the driver would otherwise reopen by name and read. The device itself disappears
    // with socat, so opening it by name fails as it does for a scale switched off.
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

void EmuladorBalanca::setResposta(const QByteArray &resposta)
{
    std::lock_guard<std::mutex> trava(m_mutex);
    m_resposta = resposta;
}

QByteArray EmuladorBalanca::quadro(const QByteArray &campo)
{
    return QByteArray(1, '\x02') + campo + QByteArray(1, '\x03');
}

void EmuladorBalanca::atende()
{
    while (!m_parar) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        char buf[64];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\x05')
                continue;
            ++m_pedidos;
            QByteArray resposta;
            {
                std::lock_guard<std::mutex> trava(m_mutex);
                resposta = m_resposta;
            }
            if (!resposta.isEmpty())
                (void)!::write(m_fd, resposta.constData(), size_t(resposta.size()));
        }
    }
}

} // namespace corvane::test
