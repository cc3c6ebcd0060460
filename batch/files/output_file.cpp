// The program's output files, written beside their place and put there only when whole.

#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quorvel::batch {

namespace {

std::string systemError() {
    return std::strerror(errno);
}

// The directory part and the name part of a path.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The path with its links resolved when it exists, so that a link to a file
// keeps pointing at it and the file is replaced where it lives.
std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result(real);
    std::free(real);
    return result;
}

// Temporary files with a name, made only where the file system has no
// unnamed ones, are removed when a signal ends the run. The handler only
// unlinks: it may run at any moment.
constexpr std::size_t maxNamed = 4;
std::array<std::array<char, 4096>, maxNamed> namedPaths{};
std::array<std::atomic<bool>, maxNamed> namedInUse{};

extern "C" void removeNamedAndDie(int signal) {
    for (std::size_t i = 0; i < maxNamed; ++i)
        if (namedInUse[i].load()) unlink(namedPaths[i].data());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void rememberNamed(const std::string& path) {
    static const bool handled = [] {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, removeNamedAndDie);
        return true;
    }();
    (void)handled;
    if (path.size() >= namedPaths[0].size()) return;
    for (std::size_t i = 0; i < maxNamed; ++i) {
        if (namedInUse[i].load()) continue;
        std::memcpy(namedPaths[i].data(), path.c_str(), path.size() + 1);
        namedInUse[i].store(true);
        return;
    }
}

void forgetNamed(const std::string& path) {
    for (std::size_t i = 0; i < maxNamed; ++i)
        if (namedInUse[i].load() && path == namedPaths[i].data()) namedInUse[i].store(false);
}

// "out.csv" with its tag before the extension: "out.partial.csv".
std::string taggedName(const std::string& path, const std::string& tag) {
    const auto [directory, name] = splitPath(path);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = stem.size() == name.size() ? "" : name.substr(stem.size());
    return directory + "/" + stem + "." + tag + extension;
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0)
        return FileIdentity{status.st_dev, status.st_ino, {}, S_ISCHR(status.st_mode)};
    if (errno != ENOENT) return std::nullopt;
    const auto [directory, name] = splitPath(resolved(path));
    if (stat(directory.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, name, false};
}

std::optional<FileIdentity> identityOf(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, {}, S_ISCHR(status.st_mode)};
}

bool sharesFile(const std::optional<FileIdentity>& output,
                const std::optional<FileIdentity>& other) {
    return output && other && !output->characterDevice && *output == *other;
}

int unnamedTemporaryFile() {
    std::FILE* file = std::tmpfile();
    if (!file) return -1;
    const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    std::fclose(file);
    return fd;
}

std::optional<OutputFile> OutputFile::open(const std::string& givenPath, std::string& problem) {
    const std::string path = resolved(givenPath);
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        problem = "это каталог";
        return std::nullopt;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a FIFO takes the bytes as they come; it is never replaced.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            problem = "не удаётся открыть для записи (" + systemError() + ")";
            return std::nullopt;
        }
        return OutputFile(path, fd, true, {});
    }
    if (exists && access(path.c_str(), W_OK) != 0) {
        problem = "файл защищён от записи";
        return std::nullopt;
    }
    const std::string directory = splitPath(path).first;
    // A file without a name until it is whole: a run killed even by SIGKILL
    // leaves nothing beside the output.
    int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    std::string named;
    // Where the file system has no unnamed files, a named one, removed if a
    // signal ends the run.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        named = taggedName(path, "tmp-XXXXXX");
        const std::size_t stemEnd = named.rfind("XXXXXX") + 6;
        fd = mkostemps(named.data(), int(named.size() - stemEnd), O_CLOEXEC);
        if (fd >= 0) rememberNamed(named);
    }
    if (fd < 0) {
        problem = "не удаётся создать файл в каталоге " + directory + " (" + systemError() + ")";
        return std::nullopt;
    }
    // A replaced file keeps who may read it.
    if (exists) fchmod(fd, status.st_mode & 07777);
    return OutputFile(path, fd, false, named);
}

OutputFile::OutputFile(std::string path, int fd, bool direct, std::string named)
    : path_(std::move(path)), fd_(fd), direct_(direct), named_(std::move(named)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      direct_(other.direct_),
      named_(std::move(other.named_)),
      done_(std::exchange(other.done_, true)) {}

OutputFile::~OutputFile() {
    if (!done_) abandon();
}

bool OutputFile::linkAs(const std::string& name) {
    if (!named_.empty()) return link(named_.c_str(), name.c_str()) == 0;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Links what was written under the first free name beside the output with
// tag before its extension (tag, then tag-2, ...); "" when there is none.
std::string OutputFile::linkBeside(const std::string& tag) {
    for (int n = 1; n < 100; ++n) {
        std::string name = taggedName(path_, n == 1 ? tag : tag + "-" + std::to_string(n));
        if (linkAs(name)) return name;
        if (errno != EEXIST) break;
    }
    return {};
}

bool OutputFile::commit(std::string& problem) {
    done_ = true;
    const auto failed = [&](const std::string& what) {
        problem = what + " (" + systemError() + ")";
        abandon();
        return false;
    };
    if (direct_) {
        const bool closed = close(std::exchange(fd_, -1)) == 0;
        return closed || failed("ошибка записи");
    }
    if (fsync(fd_) != 0) return failed("ошибка записи");
    // An unnamed file gets a name of its own beside the output, then takes
    // the output's place in one step.
    const std::string whole =
        named_.empty() ? linkBeside("tmp-" + std::to_string(getpid())) : named_;
    if (whole.empty()) return failed("не удаётся записать файл на место");
    if (rename(whole.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        unlink(whole.c_str());
        errno = error;
        return failed("не удаётся записать файл на место");
    }
    forgetNamed(named_);
    named_.clear();
    if (close(std::exchange(fd_, -1)) != 0) return failed("ошибка записи");
    return true;
}

std::string OutputFile::keepPartial() {
    done_ = true;
    std::string kept =
        !direct_ && fd_ >= 0 && lseek(fd_, 0, SEEK_END) > 0 ? linkBeside("partial") : "";
    abandon();
    return kept;
}

void OutputFile::abandon() {
    done_ = true;
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    if (!named_.empty()) {
        unlink(named_.c_str());
        forgetNamed(named_);
        named_.clear();
    }
}

}  // namespace quorvel::batch
