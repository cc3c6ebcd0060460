#pragma once

// Where one of the program's outputs goes, written so that no file of the
// user's is harmed: a regular file (or a new one) is written beside its
// place and put there only when whole; anything else (a device, a FIFO, a
// terminal, a process substitution) is written directly, never replaced.

#include <sys/types.h>

#include <optional>
#include <string>

namespace quorvel::batch {

// What a path or a descriptor is, to tell whether two of them are one file:
// an existing file by its device and inode (through links), a file still to
// be made by its directory's and its own name.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string newName;           // for a file that does not exist yet
    bool characterDevice = false;  // a terminal, /dev/null and the like

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path);
std::optional<FileIdentity> identityOf(int fd);

// Whether writing to `output` could replace or mix with `other`: the same
// file, file to be made, FIFO or socket. A character device (/dev/null, a
// terminal) takes whatever it is given.
bool sharesFile(const std::optional<FileIdentity>& output,
                const std::optional<FileIdentity>& other);

// A file of the temporary directory without a name, gone when closed (a
// killed run leaves nothing behind); -1 when none can be made.
int unnamedTemporaryFile();

class OutputFile {
   public:
    // Opens path for writing; nothing when it cannot, with problem set.
    static std::optional<OutputFile> open(const std::string& path, std::string& problem);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    int fd() const { return fd_; }
    // Written in place: a device, a FIFO and the like.
    bool direct() const { return direct_; }

    // Puts the whole file in its place; false, with problem set, on failure
    // (the old file, if any, is then kept).
    bool commit(std::string& problem);
    // Keeps what was written, when it is not whole, under a name beside the
    // file that says so, leaving the old file as it was; returns that name,
    // or "" when nothing is kept.
    std::string keepPartial();
    // Drops what was written; an old file stays as it was.
    void abandon();

   private:
    OutputFile(std::string path, int fd, bool direct, std::string named);
    bool linkAs(const std::string& name);
    std::string linkBeside(const std::string& tag);

    std::string path_;  // where the file goes, links resolved
    int fd_ = -1;
    bool direct_ = false;
    std::string named_;  // a temporary file with a name, when one without could not be made
    bool done_ = false;
};

}  // namespace quorvel::batch
