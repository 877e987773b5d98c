// A library the kill tests preload (LD_PRELOAD) into a child process: it ends the process with
// SIGKILL just before a chosen write of a file page, so a test can stop the database engine,
// which runs inside the process, at every one of the writes a statement makes.
//
// The child arms it through corvane_queda_na_escrita(n), found with dlsym: the n-th pwrite64
// from then on is never made, the process dies in its place (0 disarms). Unarmed, every write
// goes through unchanged. corvane_escritas_feitas() counts the writes since the last arming.
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
std::atomic<long> faltam{0};
std::atomic<long> feitas{0};
}

extern "C" {

__attribute__((visibility("default"))) void corvane_queda_na_escrita(long n)
{
    feitas.store(0);
    faltam.store(n);
}

__attribute__((visibility("default"))) long corvane_escritas_feitas()
{
    return feitas.load();
}

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *dados, size_t n, off64_t posicao)
{
    using Pwrite = ssize_t (*)(int, const void *, size_t, off64_t);
    static const Pwrite real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite64"));
    if (faltam.load() > 0 && faltam.fetch_sub(1) == 1)
        ::raise(SIGKILL);
    feitas.fetch_add(1);
    return real(fd, dados, n, posicao);
}

} // extern "C"
