/*
 * Builds parenthesised commands from the line byte by byte and answers them from state the test
 * sets; responde records each command and chooses the answer under the mutex the locking setters
 * and queries also take, so the test thread and the reader never interleave.
 */
#include "support/emulador_concentrador.h"

namespace corvane::test {

EmuladorConcentrador::EmuladorConcentrador() { inicia(QStringLiteral("pdv"), QStringLiteral("concentrador")); }

EmuladorConcentrador::~EmuladorConcentrador() { desliga(); }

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
    escreveLinha(bytes);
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
            // The head is only read, so repeated "(&A)" polls get the same frame until "(&I)"
            // removes it.
            r = m_fila.isEmpty() ? QByteArray("(0)") : m_fila.first();
        }
    } else if (comando == "(&I)") {
        // With perdeConfirmacoes(2), the first two "(&I)" only decrement the counter and the third
        // removes the queued frame.
        if (m_perder > 0)
            --m_perder;
        else if (!m_fila.isEmpty())
            m_fila.removeFirst();
    }
    // An "(&I)", or an "(&S)" with no states set, writes nothing.
    if (!r.isEmpty())
        escreveLinha(r);
}

void EmuladorConcentrador::recebe(const char *bytes, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        // A '(' restarts the buffer, dropping any half command; bytes outside parentheses are
        // ignored.
        if (bytes[i] == '(')
            m_buffer = "(";
        else if (!m_buffer.isEmpty())
            m_buffer += bytes[i];
        if (bytes[i] == ')' && !m_buffer.isEmpty()) {
            responde(m_buffer);
            m_buffer.clear();
        }
    }
}

} // namespace corvane::test
