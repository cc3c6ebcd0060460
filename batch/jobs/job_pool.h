#pragma once

// Threads that run a run's pieces of work (blocks of rows, say) while the
// caller reads the next pieces and takes the finished ones back in order.

#include <cstddef>
#include <functional>
#include <memory>

namespace quorvel::batch {

class JobPool {
   public:
    virtual ~JobPool() = default;

    // How many pieces may be out at once, so that no job waits on the
    // caller's reading or writing.
    virtual std::size_t capacity() const = 0;

    // Hands out the piece of that index (numbered from 0, in order); at
    // most capacity() are out at once. The work keeps its own failures: it
    // puts what it made where the caller looks for it, in room the caller
    // made beforehand, and throws nothing.
    virtual void submit(std::size_t index, std::function<void()> work) = 0;

    // Until the piece of that index has run.
    virtual void wait(std::size_t index) = 0;
};

// Starts jobs on threads of their own, up to `jobs` threads in all with the
// caller's (which reads and writes meanwhile); nothing where fewer than two
// besides the caller's can be had (or the build has no threads): then the
// caller does the work itself. Destroying the pool drops the pieces not yet started and
// waits for those running, so it goes before what they write into.
std::unique_ptr<JobPool> startJobPool(unsigned jobs);

// One thread beside the caller's that runs the pieces in the order they
// are handed out, for work that must keep its order but need not keep the
// caller waiting; nothing where no thread can be had (or the build has
// none): then the caller does the work itself.
std::unique_ptr<JobPool> startJobLane();

// The processors this process may run on.
unsigned availableProcessors();

}  // namespace quorvel::batch
