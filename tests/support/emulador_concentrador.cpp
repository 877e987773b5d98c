#include "support/emulador_concentrador.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace corvane::test {

EmuladorConcentrador::EmuladorConcentrador()
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        m_erro = QStringLiteral("socat não instalado (scripts/setup.sh)");
        return;
    }
    const QString lado1 = m_dir.filePath(QStringLiteral("pdv"));
    const QString lado2 = m_dir.filePath(QStringLiteral("concentrador"));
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
        m_erro = QStringLiteral("não abriu o lado do concentrador");
        return;
    }
    m_thread = std::thread([this] { atende(); });
}

EmuladorConcentrador::~EmuladorConcentrador() { desliga(); }

void EmuladorConcentrador::desliga()
{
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

void EmuladorConcentrador::setEstados(const QByteArray &letras)
{
    std::lock_guard<std::mutex> t(m_mutex);
    m_estados = letras;
}

void EmuladorConcentrador::enfileira(const QByteArray &quadro)
{
    std::lock_guard<std::mutex> t(m_mutex);
    m_fila << quadro;
}

void EmuladorConcentrador::respostaUnica(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> t(m_mutex);
    m_unica = bytes;
}

void EmuladorConcentrador::escreve(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> t(m_mutex);
    (void)!::write(m_fd, bytes.constData(), size_t(bytes.size()));
}

int EmuladorConcentrador::pedidos(const QByteArray &comando) const
{
    std::lock_guard<std::mutex> t(m_mutex);
    return int(m_recebidos.count(comando));
}

int EmuladorConcentrador::naFila() const
{
    std::lock_guard<std::mutex> t(m_mutex);
    return int(m_fila.size());
}

void EmuladorConcentrador::responde(const QByteArray &comando)
{
    std::lock_guard<std::mutex> t(m_mutex);
    m_recebidos << comando;
    QByteArray r;
    if (comando == "(&S)") {
        if (!m_estados.isEmpty())
            r = "(S" + m_estados + ")";
    } else if (comando == "(&A)") {
        if (!m_unica.isEmpty()) {
            r = m_unica;
            m_unica.clear();
        } else {
            r = m_fila.isEmpty() ? QByteArray("(0)") : m_fila.first();
        }
    } else if (comando == "(&I)") {
        if (m_perder > 0)
            --m_perder;
        else if (!m_fila.isEmpty())
            m_fila.removeFirst();
    }
    if (!r.isEmpty())
        (void)!::write(m_fd, r.constData(), size_t(r.size()));
}

void EmuladorConcentrador::atende()
{
    QByteArray buffer;
    while (!m_parar) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        char buf[64];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '(')
                buffer = "(";
            else if (!buffer.isEmpty())
                buffer += buf[i];
            if (buf[i] == ')' && !buffer.isEmpty()) {
                responde(buffer);
                buffer.clear();
            }
        }
    }
}

} // namespace corvane::test
