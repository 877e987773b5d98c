#include "platform/core/memoria.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane {

void ajustaAlocador()
{
#if defined(__GLIBC__)
    // A fixed mapping threshold also stops glibc from moving the trim threshold by itself.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 1024 * 1024);
#endif
}

} // namespace corvane
