// The process's write calls as the kernel counts them (/proc/self/io, "syscw"): the engine's
// page writes, the logs and the printer's port file alike. A benchmark prints their count per
// operation beside the time, so a change that adds a write shows even where the disk is fast.
#pragma once

#include <cstdio>
#include <cstring>

namespace benchescritas {

inline long long chamadasDeEscrita()
{
    std::FILE *f = std::fopen("/proc/self/io", "r");
    if (!f)
        return 0;
    char linha[128];
    long long n = 0;
    while (std::fgets(linha, sizeof linha, f))
        if (std::strncmp(linha, "syscw:", 6) == 0)
            n = std::atoll(linha + 6);
    std::fclose(f);
    return n;
}

} // namespace benchescritas

#include <ctime>

namespace benchescritas {

// CPU time of the whole process (every thread: the engine's too), in microseconds.
inline double cpuProcessoUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

} // namespace benchescritas
