// An archive entry inflated on a thread of its own, a few pieces ahead.

#include "inflated_pieces.h"

#include <system_error>

namespace quorvel::batch {

// Inflates one entry into a ring of equal buffers, either on a thread running ahead or, without
// one, within next() itself. The thread counts the pieces it has filled in inflated_, the caller
// those it has taken in taken_, both under mutex_, and ready_ wakes the side that waits. A piece's
// number modulo the number of buffers is its slot.
InflatedPieces::InflatedPieces(zip_file_t* file, bool ahead)
    : file_(file),
      buffers_(ahead ? piecesAhead : 1, std::vector<char>(pieceSize)),
      got_(buffers_.size(), 0) {
    if (!ahead) return;
    try {
        thread_ = std::thread([this] { inflateAhead(); });
    } catch (const std::system_error&) {
        buffers_.resize(1);  // no thread to be had: the caller inflates
        got_.resize(1);
    }
}

InflatedPieces::~InflatedPieces() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    thread_.join();
}

void InflatedPieces::inflateAhead() {
    for (std::size_t piece = 0;; ++piece) {
        {
            // The piece the caller holds is not written over.
            std::unique_lock lock(mutex_);
            // One buffer stays with the caller: with 4 buffers and taken_ at 2, piece 4 may be
            // filled, but piece 5 would land in slot 1, which the caller is still reading.
            ready_.wait(lock, [&] { return stopping_ || piece < taken_ + buffers_.size() - 1; });
            if (stopping_) return;
        }
        std::vector<char>& buffer = buffers_[piece % buffers_.size()];
        const zip_int64_t got = zip_fread(file_, buffer.data(), buffer.size());
        {
            const std::lock_guard lock(mutex_);
            got_[piece % got_.size()] = got;
            inflated_ = piece + 1;
        }
        ready_.notify_all();
        // The end or a failure is passed on through got_ like a piece, and nothing follows it:
        // next() is not to be called after it.
        if (got <= 0) return;
    }
}

bool InflatedPieces::next(std::string_view& piece) {
    const std::size_t slot = taken_ % buffers_.size();
    zip_int64_t got = 0;
    if (thread_.joinable()) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return inflated_ > taken_; });
        got = got_[slot];
        ++taken_;
        lock.unlock();
        ready_.notify_all();
    } else {
        got = zip_fread(file_, buffers_[slot].data(), buffers_[slot].size());
    }
    if (got < 0) return false;
    piece = std::string_view(buffers_[slot].data(), std::size_t(got));
    return true;
}

}  // namespace quorvel::batch
