// The memory allocator's settings for a program that runs all day and does the same work again
// and again (an item, a note, a closing).
//
// By default glibc gives the top of its heap back to the system as soon as more than 128 KiB of
// it are free, and maps blocks above a threshold that moves with the program's use: every note
// then shrinks the heap when it frees its texts and grows it again for the next one, and each
// shrink costs a system call, a flush of the processor's address cache and fresh, zeroed pages
// at the next growth. ajustaAlocador keeps the heap the program has reached (up to 64 MiB free
// at its top), grows it by 1 MiB at a time and serves blocks up to 4 MiB from it; what it costs
// is that the resident memory stays at the program's peak instead of falling back after a note.
// Called once by the program's start-up, before the work begins; a second call changes nothing.
#pragma once

namespace corvane {

void ajustaAlocador();

} // namespace corvane
