// The application-wide input lock: while it is on, mouse, wheel and touch input addressed to
// any window of the program is swallowed, as the till does during long steps (opening a sale,
// closing, imports). Keys are held back and delivered in order when the lock goes: a barcode
// scanner types while the till works and must lose nothing. Every dialog releases it (dialogservice.h), so an
// operator can always answer what the program asks. Timers, painting and programmatic calls
// keep working. Main thread only.
#pragma once

namespace corvane::ui {

class InputLock
{
public:
    static void lock();
    static void release();
    static bool isLocked();
};

// The till's own name for switching the lock: BlockInput(true) locks, BlockInput(false) releases.
inline void BlockInput(bool locked)
{
    if (locked)
        InputLock::lock();
    else
        InputLock::release();
}

} // namespace corvane::ui
