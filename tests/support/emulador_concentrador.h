// An emulated pump concentrator on a pseudo-terminal pair made by socat: the program under test
// opens porta(); a thread on the other end answers "(&S)" with the nozzle states set last,
// "(&A)" with the oldest queued fuelling frame (or "(0)"), and drops that fuelling on "(&I)",
// unless an acknowledgement is to be lost (perdeConfirmacoes), as a line fault would.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

namespace corvane::test {

class EmuladorConcentrador
{
public:
    EmuladorConcentrador();
    ~EmuladorConcentrador();

    bool iniciado() const { return m_fd >= 0; }
    QString erro() const { return m_erro; }
    QString porta() const { return m_porta; }

    // The letters of the state frame ("LPF..."); empty: "(&S)" gets no answer.
    void setEstados(const QByteArray &letras);
    // Queues a fuelling frame for "(&A)".
    void enfileira(const QByteArray &quadro);
    // The next `n` acknowledgements are lost (the fuelling stays queued).
    void perdeConfirmacoes(int n) { m_perder = n; }
    // Answers "(&A)" with these bytes instead (once), e.g. a broken frame.
    void respostaUnica(const QByteArray &bytes);
    // Writes bytes on the line as they are.
    void escreve(const QByteArray &bytes);
    int pedidos(const QByteArray &comando) const;
    int naFila() const;
    void desliga();

private:
    void atende();
    void responde(const QByteArray &comando);

    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_porta;
    QString m_erro;
    int m_fd = -1;
    mutable std::mutex m_mutex;
    QByteArray m_estados;
    QList<QByteArray> m_fila;
    QByteArray m_unica;
    QList<QByteArray> m_recebidos;
    std::atomic<int> m_perder{0};
    std::atomic<bool> m_parar{false};
    std::thread m_thread;
};

} // namespace corvane::test
