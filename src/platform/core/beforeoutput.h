// Work that must be on disk before the till's output is: a log that gathers its lines in memory
// writes them out before a job reaches the printer and before a sale is stored, so the log never
// tells less than the paper and the tables do.
//
// Whoever gathers registers its flush once; whoever prints or stores calls beforeOutput() first.
// The flushes run on the calling thread, in the order registered.
#pragma once

#include <functional>

namespace corvane {

// `flush` must not throw.
void registerBeforeOutput(std::function<void()> flush);

// Runs every registered flush.
void beforeOutput() noexcept;

} // namespace corvane
