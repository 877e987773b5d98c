// An emulated checkout scale on a pseudo-terminal pair made by socat: the program under test
// opens porta(); a thread on the other end answers each ENQ with the answer set last (nothing
// when the answer is empty).
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

namespace corvane::test {

class EmuladorBalanca
{
public:
    EmuladorBalanca();
    ~EmuladorBalanca();

    // False when socat is missing or the pair did not appear (the reason in erro()).
    bool iniciado() const { return m_fd >= 0; }
    QString erro() const { return m_erro; }
    // The device the scale driver opens (/dev/pts/N).
    QString porta() const { return m_porta; }

    void setResposta(const QByteArray &resposta);
    // The scale goes away: the pair is closed and its devices disappear; the device's name
    // (its /dev/pts number) stays reserved to this emulator until it is destroyed.
    void desliga();
    int pedidos() const { return m_pedidos.load(); }

    // STX field ETX.
    static QByteArray quadro(const QByteArray &campo);

private:
    void atende();

    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_porta;
    QString m_erro;
    int m_fd = -1;
    int m_reserva = -1; // the scale's end, held open after desliga() to keep its number ours
    std::mutex m_mutex;
    QByteArray m_resposta;
    std::atomic<int> m_pedidos{0};
    std::atomic<bool> m_parar{false};
    std::thread m_thread;
};

} // namespace corvane::test
