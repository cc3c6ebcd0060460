#pragma once

#include <algorithm>
#include <string>

#include "byte_stream.h"

namespace quorvel::batch::testing {

// A table that breaks off with a failed read (a reset connection, say)
// after failAfter bytes, handed out in blocks of at most blockSize.
class BreakingSource : public ByteSource {
   public:
    BreakingSource(std::string table, std::size_t failAfter, std::size_t blockSize = 4096)
        : table_(std::move(table)), failAfter_(failAfter), blockSize_(blockSize) {}

    std::ptrdiff_t read(char* buffer, std::size_t size) override {
        ++reads_;
        if (at_ >= failAfter_) {
            error_ = "ошибка чтения (Connection reset by peer)";
            return -1;
        }
        const std::size_t count =
            std::min({size, blockSize_, failAfter_ - at_, table_.size() - at_});
        table_.copy(buffer, count, at_);
        at_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }
    std::size_t reads() const { return reads_; }

   private:
    std::string table_;
    std::size_t failAfter_;
    std::size_t blockSize_;
    std::size_t at_ = 0;
    std::size_t reads_ = 0;
};

}  // namespace quorvel::batch::testing
