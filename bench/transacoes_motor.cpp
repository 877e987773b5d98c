// isc_start_transaction of the engine's client, wrapped: the executable exports it (see
// transacoes_motor.list), so the client's callers (Qt's driver plugin, our native statements)
// reach this one, which counts the transaction's kind and hands the call to the client's own.
#include "transacoes_motor.h"

#include <ibase.h>

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>

namespace {

std::atomic<long long> g_iniciadas{0};
std::atomic<long long> g_escrita{0};

// True when the parameter block asks for a read-only transaction.
bool somenteLeitura(const char *tpb, unsigned short tamanho)
{
    if (!tpb || tamanho == 0)
        return false; // the engine's default: write
    for (unsigned short i = 1; i < tamanho; ++i) {
        const unsigned char item = static_cast<unsigned char>(tpb[i]);
        if (item == isc_tpb_read)
            return true;
        if (item == isc_tpb_lock_timeout || item == isc_tpb_lock_read || item == isc_tpb_lock_write)
            i += static_cast<unsigned char>(i + 1 < tamanho ? tpb[i + 1] : 0) + 1; // its value
    }
    return false;
}

} // namespace

namespace benchtransacoes {

long long iniciadas() { return g_iniciadas.load(); }
long long deEscrita() { return g_escrita.load(); }

void contaIniciada(bool escrita)
{
    ++g_iniciadas;
    if (escrita)
        ++g_escrita;
}

} // namespace benchtransacoes

extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS *status, isc_tr_handle *tr, short n, ...)
{
    using Original = ISC_STATUS (*)(ISC_STATUS *, isc_tr_handle *, short, ...);
    // The client is found after the executable when it is linked in; when only Qt's driver plugin
    // loads it (privately), it is asked for by name.
    static const auto original = [] {
        void *f = dlsym(RTLD_NEXT, "isc_start_transaction");
        if (!f) {
            if (void *cliente = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL))
                f = dlsym(cliente, "isc_start_transaction");
        }
        return reinterpret_cast<Original>(f);
    }();
    // Every caller of this process starts a transaction on one attachment.
    va_list a;
    va_start(a, n);
    isc_db_handle *db = va_arg(a, isc_db_handle *);
    const unsigned tamanho = va_arg(a, unsigned);
    const char *tpb = va_arg(a, const char *);
    va_end(a);
    ++g_iniciadas;
    if (!somenteLeitura(tpb, static_cast<unsigned short>(tamanho)))
        ++g_escrita;
    return original(status, tr, n, db, static_cast<unsigned short>(tamanho), tpb);
}
