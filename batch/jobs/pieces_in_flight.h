#pragma once

// A fixed few pieces of work in flight on a pool, handed out and taken back
// in order.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "job_pool.h"

namespace quorvel::batch {

// Each piece has a slot of its own (room made once and kept, piece after
// piece) until it is taken back; as many are out as the pool can hold.
// Without a pool, each piece runs as it is handed out.
template <typename Slot>
class PiecesInFlight {
   public:
    explicit PiecesInFlight(std::unique_ptr<JobPool> pool)
        : slots_(pool ? pool->capacity() : 1), pool_(std::move(pool)) {}

    // Whether the next piece must wait for the oldest to be taken back.
    bool full() const { return handed_ - taken_ == slots_.size(); }
    bool any() const { return taken_ < handed_; }
    // The slot of the next piece, to fill before handing it out.
    Slot& next() { return slots_[handed_ % slots_.size()]; }
    // Hands out the next piece, work writing into its slot.
    void hand(std::function<void()> work) {
        if (pool_)
            pool_->submit(handed_, std::move(work));
        else
            work();
        ++handed_;
    }
    // The oldest piece's slot, once its work has run.
    Slot& takeOldest() {
        if (pool_) pool_->wait(taken_);
        return slots_[taken_++ % slots_.size()];
    }

   private:
    std::vector<Slot> slots_;
    std::unique_ptr<JobPool> pool_;  // gone before the slots its pieces write into
    std::size_t handed_ = 0, taken_ = 0;
};

}  // namespace quorvel::batch
