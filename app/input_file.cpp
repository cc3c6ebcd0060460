// quorvel-score's input: its first bytes peeked, and copies of it and of a finished book.

#include "input_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "output_file.h"

namespace quorvel::score {

using batch::FileSink;
using batch::FileSource;

// A zero-length lseek moves nothing and fails on a pipe, which makes it the test for seekability.
// A seekable input keeps its offset, so read() later starts where the descriptor stood; a pipe's
// peeked bytes are gone from it and wait in rest_.
PeekedSource::PeekedSource(int fd) : file_(fd) {
    seekable_ = lseek(fd, 0, SEEK_CUR) >= 0;
    char buffer[8];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        // pread takes got as a place in the file, so head_ starts at byte 0 wherever the
        // descriptor stands.
        const std::ptrdiff_t n = seekable_
                                     ? pread(fd, buffer + got, sizeof buffer - got, off_t(got))
                                     : file_.read(buffer + got, sizeof buffer - got);
        // An input shorter than the buffer, or a failed read, just leaves head_ short or empty.
        if (n <= 0) break;
        got += std::size_t(n);
    }
    head_.assign(buffer, got);
    if (!seekable_) rest_ = head_;
}

std::ptrdiff_t PeekedSource::read(char* buffer, std::size_t size) {
    // The kept bytes go out alone, so a count below size does not mean the end; callers loop until
    // 0.
    if (!rest_.empty()) {
        const std::size_t count = std::min(size, rest_.size());
        std::memcpy(buffer, rest_.data(), count);
        rest_.erase(0, count);
        return std::ptrdiff_t(count);
    }
    const std::ptrdiff_t got = file_.read(buffer, size);
    if (got < 0) error_ = file_.error();
    return got;
}

Copied copyAll(batch::ByteSource& source, batch::ByteSink& sink) {
    std::vector<char> buffer(std::size_t(1) << 16);
    std::ptrdiff_t got = 0;
    while ((got = source.read(buffer.data(), buffer.size())) > 0) {
        if (!sink.write(std::string_view(buffer.data(), std::size_t(got))))
            return Copied::WriteFailed;
    }
    // Zero is the end of the source, a negative count its failure.
    return got == 0 ? Copied::Whole : Copied::ReadFailed;
}

int keptInFile(PeekedSource& in) {
    const int fd = batch::unnamedTemporaryFile();
    if (fd < 0) return -1;
    FileSink file(fd);
    // Copying leaves the offset at the end, hence the rewind before the descriptor passes to the
    // caller.
    if (copyAll(in, file) != Copied::Whole || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool copyBook(int from, int to, const std::string& toName, std::string& problem) {
    FileSource in(from);
    FileSink out(to);
    // A failed rewind counts as a read failure, and nothing is copied.
    const Copied copied = lseek(from, 0, SEEK_SET) == 0 ? copyAll(in, out) : Copied::ReadFailed;
    if (copied == Copied::WriteFailed) problem = toName + ": " + out.error();
    if (copied == Copied::ReadFailed) problem = "временный файл не читается";
    return copied == Copied::Whole;
}

}  // namespace quorvel::score
