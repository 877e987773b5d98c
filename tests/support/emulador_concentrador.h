// An emulated pump concentrator on a pseudo-terminal pair (emulador_pty.h): the program under
// test opens porta(); the emulator answers "(&S)" with the nozzle states set last,
// "(&A)" with the oldest queued fuelling frame (or "(0)"), and drops that fuelling on "(&I)",
// unless an acknowledgement is to be lost (perdeConfirmacoes), as a line fault would.
#pragma once

#include "support/emulador_pty.h"

#include <QList>

#include <mutex>

namespace corvane::test {

class EmuladorConcentrador : public EmuladorPseudoTerminal
{
public:
    EmuladorConcentrador();
    ~EmuladorConcentrador() override;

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

protected:
    void recebe(const char *bytes, qsizetype n) override;

private:
    void responde(const QByteArray &comando);

    mutable std::mutex m_mutex;
    QByteArray m_buffer; // the command being received (the emulator's thread only)
    QByteArray m_estados;
    QList<QByteArray> m_fila;
    QByteArray m_unica;
    QList<QByteArray> m_recebidos;
    std::atomic<int> m_perder{0};
};

} // namespace corvane::test
