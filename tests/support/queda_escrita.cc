// A library the kill tests preload (LD_PRELOAD) into a child process: it ends the process with
// SIGKILL just before a chosen write of a file page, so a test can stop the database engine,
// which runs inside the process, at every one of the writes a statement makes.
//
// The child arms it through corvane_queda_na_escrita(n), found with dlsym: the n-th pwrite64
// from then on is never made, the process dies in its place (0 disarms). Unarmed, every write
// goes through unchanged. corvane_escritas_feitas() counts the writes since the last arming.
//
// A program that cannot arm it itself (the upgrade tool, run as it is installed) is stopped at a
// named point through its environment, never through timing:
// - CORVANE_QUEDA_LINHA=<text>: once the program has written a line holding the text to its
//   standard output (and flushed it), it dies there; with CORVANE_QUEDA_ESCRITA=<n> as well it
//   dies in place of its n-th page write after that line instead; with CORVANE_QUEDA_PAUSA=1 it
//   stops there (SIGSTOP) instead, held until the test continues it (SIGCONT).
// - CORVANE_QUEDA_RESTAURO=<n>: a gbak restoring a backup (option -c) started by the program
//   kills the program and then itself in place of its n-th page write, as a kill of the
//   program's process group would.
// The library is inherited by the tools the program starts; every other process is untouched.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {
std::atomic<long> faltam{0};
std::atomic<long> feitas{0};
// The restoring gbak's own trigger: its n-th write kills the program that started it too.
std::atomic<long> faltamRestauro{-1};

using Pwrite = ssize_t (*)(int, const void *, size_t, off64_t);
using Fwrite = size_t (*)(const void *, size_t, size_t, FILE *);
using Fflush = int (*)(FILE *);

// True when this process is gbak with the restore option among its arguments.
bool gbakRestaurando()
{
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string linha;
    char bloco[4096];
    ssize_t n;
    while ((n = ::read(fd, bloco, sizeof bloco)) > 0)
        linha.append(bloco, size_t(n));
    ::close(fd);
    bool gbak = false;
    bool restaura = false;
    size_t inicio = 0;
    for (int i = 0; inicio < linha.size(); ++i) {
        const size_t fim = linha.find('\0', inicio);
        const std::string arg = linha.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        if (i == 0) {
            const size_t barra = arg.rfind('/');
            gbak = (barra == std::string::npos ? arg : arg.substr(barra + 1)) == "gbak";
        } else if (arg == "-c" || arg == "-C") {
            restaura = true;
        }
        if (fim == std::string::npos)
            break;
        inicio = fim + 1;
    }
    return gbak && restaura;
}

__attribute__((constructor)) void armaPeloAmbiente()
{
    const char *restauro = std::getenv("CORVANE_QUEDA_RESTAURO");
    if (restauro && std::atol(restauro) > 0 && gbakRestaurando())
        faltamRestauro.store(std::atol(restauro));
}
} // namespace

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
    static const Pwrite real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite64"));
    if (faltamRestauro.load() > 0 && faltamRestauro.fetch_sub(1) == 1) {
        ::kill(::getppid(), SIGKILL);
        ::raise(SIGKILL);
    }
    if (faltam.load() > 0 && faltam.fetch_sub(1) == 1)
        ::raise(SIGKILL);
    feitas.fetch_add(1);
    return real(fd, dados, n, posicao);
}

__attribute__((visibility("default"))) size_t fwrite(const void *dados, size_t tamanho, size_t n, FILE *arquivo)
{
    static const Fwrite real = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
    static const Fflush descarrega = reinterpret_cast<Fflush>(dlsym(RTLD_NEXT, "fflush"));
    static const char *const alvo = std::getenv("CORVANE_QUEDA_LINHA");
    static std::string saida; // what went to the standard output, until the line came
    static bool veio = false;
    const size_t escritos = real(dados, tamanho, n, arquivo);
    if (!alvo || !*alvo || arquivo != stdout || veio)
        return escritos;
    saida.append(static_cast<const char *>(dados), tamanho * escritos);
    const size_t achado = saida.find(alvo);
    if (achado == std::string::npos) {
        if (saida.size() > 65536)
            saida.erase(0, saida.size() - 4096);
        return escritos;
    }
    // The whole line reaches the reader first.
    const size_t fimLinha = saida.find('\n', achado);
    if (fimLinha == std::string::npos)
        return escritos;
    veio = true;
    saida.clear();
    descarrega(arquivo);
    const char *escrita = std::getenv("CORVANE_QUEDA_ESCRITA");
    const char *pausa = std::getenv("CORVANE_QUEDA_PAUSA");
    if (pausa && std::strcmp(pausa, "1") == 0)
        ::raise(SIGSTOP);
    else if (escrita && std::atol(escrita) > 0)
        corvane_queda_na_escrita(std::atol(escrita));
    else
        ::raise(SIGKILL);
    return escritos;
}

} // extern "C"
