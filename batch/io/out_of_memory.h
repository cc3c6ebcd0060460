#pragma once

// Running out of memory as one of a run's outcomes.

#include <new>

namespace quorvel::batch {

// Runs work and returns what it returns; where memory runs out on the way
// (std::bad_alloc), runs ranOut instead and returns what that returns. A
// build without exceptions (the WebAssembly module) cannot go on once
// memory runs out: there the allocation itself ends the run, and whoever
// started it says so.
template <typename Work, typename RanOut>
auto unlessOutOfMemory(Work work, RanOut ranOut) -> decltype(work()) {
#if defined(__cpp_exceptions)
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return ranOut();
    }
#else
    static_cast<void>(ranOut);
    return work();
#endif
}

// Memory that ran out on another thread, told on this one as if it ran
// out here (for unlessOutOfMemory to catch). A build without exceptions
// runs no other threads, so never comes here.
[[noreturn]] inline void memoryRanOutElsewhere() {
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    __builtin_trap();
#endif
}

}  // namespace quorvel::batch
