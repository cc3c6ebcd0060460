#pragma once

// A book's part deflated as it is written, on the jobs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "pieces_in_flight.h"

namespace quorvel::batch {

// The part's bytes, cut into pieces of pieceSize, each deflated on its own
// by zlib's fastest level (primed with the 32 KiB before it, so that it
// shrinks nearly as far as one stream would) on the jobs, and the pieces
// joined in order into one raw deflate stream in a temporary file. The
// pieces are the same whatever the jobs, so the stream is too. Its CRC-32
// is made of the pieces' own.
class DeflatedPart : public ByteSink {
   public:
    static constexpr std::size_t pieceSize = std::size_t(512) << 10;

    explicit DeflatedPart(unsigned jobs);
    ~DeflatedPart() override;
    bool write(std::string_view bytes) override;
    // After the part's last byte: the stream ended and the file rewound.
    // False, with error() saying why, when it could not be written.
    bool finish();

    // Once finished: the deflated stream, and what the archive says of it.
    std::FILE* file() const { return file_; }
    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t deflatedSize() const { return deflatedSize_; }

   private:
    struct Piece {
        std::string bytes, primer, deflated;
        std::uint32_t crc = 0;
        bool failed = false;
    };
    void submit(bool last);
    bool takeDone();
    bool failed(const char* what);

    std::FILE* file_;
    PiecesInFlight<Piece> pieces_;
    std::string filling_;  // the piece being filled
    std::string primer_;   // the 32 KiB before it
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0, deflatedSize_ = 0;
};

}  // namespace quorvel::batch
