/*
 * Turns SIGTERM and SIGINT into an event-loop exit through a self-pipe. The handler records the
 * signal and writes one byte. A socket notifier on the read end then calls leSinais, which drains
 * the pipe, logs the signal and exits the application loop with code 0.
 */
#include "app/sinais.h"

#include "platform/core/log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace corvane::app {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_sinal{0};
QSocketNotifier *g_notificador = nullptr;

extern "C" void trataSinal(int sinal)
{
    // The handler saves and restores errno, so the code it interrupted sees errno unchanged.
    const int erro = errno;
    g_sinal.store(sinal);
    const char byte = char(sinal);
    // Nothing to do when the pipe is full: a byte is already waiting.
    [[maybe_unused]] const ssize_t escrito = ::write(g_pipe[1], &byte, 1);
    errno = erro;
}

void leSinais()
{
    char bytes[16];
    // The read end is non-blocking, so this loop drains every queued byte and stops at empty; only
    // the last signal number, kept in g_sinal, is logged.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    const int sinal = g_sinal.load();
    LogSemFalha(QStringLiteral("Aplicativo encerrado pelo sinal %1").arg(sinal));
    QCoreApplication::exit(0);
}

} // namespace

bool TratamentoSinais::instala()
{
    if (g_pipe[0] < 0) {
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_pipe[0] = g_pipe[1] = -1;
            return false;
        }
    }
    if (!g_notificador && QCoreApplication::instance()) {
        g_notificador = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(g_notificador, &QSocketNotifier::activated, g_notificador, [] { leSinais(); });
    }
    struct sigaction acao = {};
    acao.sa_handler = trataSinal;
    sigemptyset(&acao.sa_mask);
    // SA_RESTART resumes the system calls a signal interrupts; if SIGTERM fails, the short-circuit
    // skips installing SIGINT.
    acao.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &acao, nullptr) == 0 && ::sigaction(SIGINT, &acao, nullptr) == 0;
}

int TratamentoSinais::sinalRecebido()
{
    return g_sinal.load();
}

} // namespace corvane::app
