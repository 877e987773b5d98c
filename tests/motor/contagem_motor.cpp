// isc_start_transaction and isc_dsql_prepare of the engine's client, wrapped: the executable
// exports them (see contagem_motor.list), so the client's callers (Qt's driver plugin, our native
// statements) reach these, which count the call and hand it to the client's own.
#include "contagem_motor.h"

#include <ibase.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <unordered_map>

namespace {

std::atomic<long long> g_iniciadas{0};
std::atomic<long long> g_escrita{0};

std::mutex g_mutex;
std::unordered_map<std::string, long long> &textosPreparados()
{
    static std::unordered_map<std::string, long long> textos;
    return textos;
}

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

// The client's own function `nome`: found after the executable when the client is linked in;
// when only Qt's driver plugin loads it (privately), asked for by name.
void *doCliente(const char *nome)
{
    void *f = dlsym(RTLD_NEXT, nome);
    if (!f) {
        if (void *cliente = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL))
            f = dlsym(cliente, nome);
    }
    return f;
}

} // namespace

namespace contagemmotor {

long long iniciadas() { return g_iniciadas.load(); }
long long deEscrita() { return g_escrita.load(); }

void contaIniciada(bool escrita)
{
    ++g_iniciadas;
    if (escrita)
        ++g_escrita;
}

long long preparadas(const std::string &trecho)
{
    std::lock_guard<std::mutex> trava(g_mutex);
    long long n = 0;
    for (const auto &[texto, vezes] : textosPreparados())
        if (trecho.empty() || texto.find(trecho) != std::string::npos)
            n += vezes;
    return n;
}

} // namespace contagemmotor

extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS *status, isc_tr_handle *tr, short n, ...)
{
    using Original = ISC_STATUS (*)(ISC_STATUS *, isc_tr_handle *, short, ...);
    static const auto original = reinterpret_cast<Original>(doCliente("isc_start_transaction"));
    // Every caller of this process starts a transaction on one attachment.
    va_list a;
    va_start(a, n);
    isc_db_handle *db = va_arg(a, isc_db_handle *);
    const unsigned tamanho = va_arg(a, unsigned);
    const char *tpb = va_arg(a, const char *);
    va_end(a);
    contagemmotor::contaIniciada(!somenteLeitura(tpb, static_cast<unsigned short>(tamanho)));
    return original(status, tr, n, db, static_cast<unsigned short>(tamanho), tpb);
}

extern "C" ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS *status, isc_tr_handle *tr, isc_stmt_handle *stmt,
                                                  unsigned short tamanho, const ISC_SCHAR *texto,
                                                  unsigned short dialeto, XSQLDA *sqlda)
{
    using Original = ISC_STATUS (*)(ISC_STATUS *, isc_tr_handle *, isc_stmt_handle *, unsigned short,
                                    const ISC_SCHAR *, unsigned short, XSQLDA *);
    static const auto original = reinterpret_cast<Original>(doCliente("isc_dsql_prepare"));
    if (texto) {
        std::string sql = tamanho ? std::string(texto, tamanho) : std::string(texto);
        std::lock_guard<std::mutex> trava(g_mutex);
        ++textosPreparados()[sql];
    }
    return original(status, tr, stmt, tamanho, texto, dialeto, sqlda);
}
