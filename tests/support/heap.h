// Whether the process's heap is kept between two pieces of work, as the till's start-up sets the
// allocator (platform/core/memoria.h): blocks of a note's size come from the heap rather than
// being mapped one by one, and the heap does not shrink when they are freed.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane::testes {

inline bool heapGuardado()
{
    const struct mallinfo2 antes = mallinfo2();
    std::vector<void *> blocos;
    for (int i = 0; i < 40; ++i) {
        blocos.push_back(std::malloc(256 * 1024));
        std::memset(blocos.back(), 1, 256 * 1024);
    }
    const struct mallinfo2 cheio = mallinfo2();
    for (void *b : blocos)
        std::free(b);
    const struct mallinfo2 depois = mallinfo2();
    return cheio.hblks == antes.hblks && depois.arena >= cheio.arena;
}

} // namespace corvane::testes
