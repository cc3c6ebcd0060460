#pragma once

// An archive entry's inflated bytes, a piece at a time, read ahead.

#include <zip.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel::batch {

// The pieces of an open entry in order. With a thread to spare (ahead), a
// thread of its own inflates the next few while the caller parses one, so
// that inflating a part costs the caller nothing but the wait for the first.
class InflatedPieces {
   public:
    static constexpr std::size_t pieceSize = std::size_t(256) << 10;  // what expat takes at once

    InflatedPieces(zip_file_t* file, bool ahead);
    ~InflatedPieces();
    InflatedPieces(const InflatedPieces&) = delete;
    InflatedPieces& operator=(const InflatedPieces&) = delete;

    // The next piece, valid until the next call: empty at the entry's end;
    // false when it could not be inflated (zip_file_strerror says why).
    bool next(std::string_view& piece);

   private:
    static constexpr std::size_t piecesAhead = 4;
    void inflateAhead();

    zip_file_t* file_;
    std::vector<std::vector<char>> buffers_;
    std::vector<zip_int64_t> got_;  // by piece, modulo their number
    std::size_t inflated_ = 0, taken_ = 0;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::thread thread_;
};

}  // namespace quorvel::batch
