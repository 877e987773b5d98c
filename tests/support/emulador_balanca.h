// An emulated checkout scale on a pseudo-terminal pair (emulador_pty.h): the program under test
// opens porta(); the emulator answers each ENQ with the answer set last (nothing when the
// answer is empty). desliga() switches the scale off.
#pragma once

#include "support/emulador_pty.h"

#include <mutex>

namespace corvane::test {

class EmuladorBalanca : public EmuladorPseudoTerminal
{
public:
    EmuladorBalanca();
    ~EmuladorBalanca() override;

    void setResposta(const QByteArray &resposta);
    int pedidos() const { return m_pedidos.load(); }

    // STX field ETX.
    static QByteArray quadro(const QByteArray &campo);

protected:
    void recebe(const char *bytes, qsizetype n) override;

private:
    std::mutex m_mutex;
    QByteArray m_resposta;
    std::atomic<int> m_pedidos{0};
};

} // namespace corvane::test
