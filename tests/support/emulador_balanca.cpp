/*
 * Counts each ENQ read from the line and answers it with a copy of the answer setResposta stored
 * last, taken under the mutex the test thread also locks.
 */
#include "support/emulador_balanca.h"

namespace corvane::test {

EmuladorBalanca::EmuladorBalanca() { inicia(QStringLiteral("balanca"), QStringLiteral("emulador")); }

EmuladorBalanca::~EmuladorBalanca() { desliga(); }

void EmuladorBalanca::setResposta(const QByteArray &resposta)
{
    std::lock_guard<std::mutex> trava(m_mutex);
    m_resposta = resposta;
}

QByteArray EmuladorBalanca::quadro(const QByteArray &campo)
{
    return QByteArray(1, '\x02') + campo + QByteArray(1, '\x03');
}

void EmuladorBalanca::recebe(const char *bytes, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        // Bytes other than ENQ are ignored; two ENQs in one read give two requests and two
        // answers.
        if (bytes[i] != '\x05')
            continue;
        ++m_pedidos;
        QByteArray resposta;
        {
            std::lock_guard<std::mutex> trava(m_mutex);
            resposta = m_resposta;
        }
        if (!resposta.isEmpty())
            escreveLinha(resposta);
    }
}

} // namespace corvane::test
