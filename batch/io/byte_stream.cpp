// Byte streams over files and strings.

#include "byte_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel::batch {
namespace {

std::string systemError(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

}  // namespace

std::ptrdiff_t FileSource::read(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error_ = systemError("ошибка чтения");
        return -1;
    }
}

bool FileSink::write(std::string_view bytes) {
    // Where a file stood before this write: a write that fails part way is
    // taken back there, so that the file ends with whole writes (whole
    // rows), never in the middle of a row.
    const off_t start = lseek(fd_, 0, SEEK_CUR);
    bool wrote = false;
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error_ = systemError("ошибка записи");
            if (wrote && start >= 0 && ftruncate(fd_, start) == 0) lseek(fd_, start, SEEK_SET);
            return false;
        }
        wrote = true;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

std::string unreadableReason(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return systemError("не открыт для чтения");
    if (S_ISDIR(status.st_mode)) return "это каталог, а не файл";
    return {};
}

std::ptrdiff_t StringSource::read(char* buffer, std::size_t size) {
    const std::size_t count = std::min(size, bytes_.size());
    std::copy_n(bytes_.data(), count, buffer);
    bytes_.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
}

}  // namespace quorvel::batch
