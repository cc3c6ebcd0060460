// A book's part deflated a piece at a time on the jobs, joined in order.

#include "deflated_part.h"

#include "out_of_memory.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace quorvel::batch {
namespace {

// A few threads keep up with the sheet's writing: deflating at zlib's
// fastest level is several times quicker than editing the rows.
constexpr unsigned mostDeflatingJobs = 4;
constexpr std::size_t primerSize = std::size_t(32) << 10;  // deflate's window

// Deflates bytes, primed with primer, into deflated (made big enough
// beforehand): flushed to a byte's end for the next piece to follow, or,
// the last, ended. False where zlib could not (its memory ran out).
bool deflatePiece(const std::string& bytes, const std::string& primer, std::string& deflated,
                  bool last) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool done = primer.empty() ||
                deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(primer.data()),
                                     uInt(primer.size())) == Z_OK;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = uInt(deflated.size());
    if (done) {
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        done = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    }
    deflated.resize(deflated.size() - stream.avail_out);
    deflateEnd(&stream);
    return done;
}

}  // namespace

DeflatedPart::DeflatedPart(unsigned jobs)
    : file_(std::tmpfile()), pieces_(startJobPool(std::min(jobs, mostDeflatingJobs))) {
    if (!file_) error_ = std::string("не удаётся создать временный файл: ") + std::strerror(errno);
}

DeflatedPart::~DeflatedPart() {
    if (file_) std::fclose(file_);
}

bool DeflatedPart::failed(const char* what) {
    if (error_.empty()) error_ = std::string(what) + std::strerror(errno);
    return false;
}

bool DeflatedPart::write(std::string_view bytes) {
    if (!error_.empty()) return false;
    while (!bytes.empty()) {
        const std::size_t room = pieceSize - filling_.size();
        filling_.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        if (filling_.size() == pieceSize) {
            if (pieces_.full() && !takeDone()) return false;
            submit(false);
        }
    }
    return true;
}

void DeflatedPart::submit(bool last) {
    Piece& piece = pieces_.next();
    piece.primer = std::move(primer_);
    primer_.assign(filling_, filling_.size() - std::min(filling_.size(), primerSize));
    std::swap(piece.bytes, filling_);  // the slot's room, emptied when it was taken, filled next
    piece.deflated.resize(compressBound(uLong(piece.bytes.size())) + 64);
    pieces_.hand([&piece, last] {
        piece.crc = std::uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(piece.bytes.data()), uInt(piece.bytes.size())));
        piece.failed = !deflatePiece(piece.bytes, piece.primer, piece.deflated, last);
    });
}

bool DeflatedPart::takeDone() {
    Piece& piece = pieces_.takeOldest();
    // zlib fails only where its memory runs out.
    if (piece.failed) memoryRanOutElsewhere();
    if (std::fwrite(piece.deflated.data(), 1, piece.deflated.size(), file_) !=
        piece.deflated.size())
        return failed("временный файл не записан: ");
    crc_ = std::uint32_t(crc32_combine(crc_, piece.crc, z_off_t(piece.bytes.size())));
    size_ += piece.bytes.size();
    deflatedSize_ += piece.deflated.size();
    piece.bytes.clear();
    return true;
}

bool DeflatedPart::finish() {
    if (!error_.empty()) return false;
    if (pieces_.full() && !takeDone()) return false;
    submit(true);
    while (pieces_.any()) {
        if (!takeDone()) return false;
    }
    if (std::fflush(file_) != 0) return failed("временный файл не записан: ");
    std::rewind(file_);
    return true;
}

}  // namespace quorvel::batch
