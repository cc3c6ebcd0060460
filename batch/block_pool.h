#pragma once

#include <cstddef>
#include <memory>

#include "block_scorer.h"

namespace quorvel::batch {

// Jobs that score blocks while the caller reads the next ones and writes
// the finished ones in order.
class BlockPool {
   public:
    virtual ~BlockPool() = default;

    // How many blocks may be out at once, so that no job waits on the
    // reading or the writing.
    virtual std::size_t capacity() const = 0;

    virtual void submit(std::size_t index, Block block) = 0;

    // The block of that index, once it is scored; at most capacity() of
    // them are out at once.
    virtual ScoredBlock take(std::size_t index) = 0;
};

// Starts up to `jobs` jobs on threads of their own; nothing where fewer than
// two can be had (or the build has no threads): then the caller scores the
// blocks itself.
std::unique_ptr<BlockPool> startBlockPool(const BlockScorer& scorer, unsigned jobs);

}  // namespace quorvel::batch
