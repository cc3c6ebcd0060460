#include "journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "byte_stream.h"
#include "journal_books.h"
#include "journal_scoring.h"
#include "output_file.h"
#include "workbook_signature.h"
#include "zip_workbook.h"

namespace quorvel::batch {
namespace {

// Holds the journal's folder locked against other Quorvels appending there
// (an advisory lock, gone with the process; no file is left behind).
class FolderLock {
   public:
    explicit FolderLock(const std::string& path) {
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (folder.empty()) folder = ".";
        fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

   private:
    int fd_ = -1;
};

// What tells one state of the journal's file from another.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    mode_t mode = 0;

    bool operator==(const FileState& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileState stateOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_mode};
}

bool writeAll(int fd, std::string_view bytes, std::string& problem) {
    FileSink sink(fd);
    if (sink.write(bytes)) return true;
    problem = sink.error();
    return false;
}

}  // namespace

bool readJournalFile(const std::string& path, std::string& bytes, std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = path + ": " + (errno == ENOENT ? "журнал не найден" : std::strerror(errno));
        return false;
    }
    FileSource source(fd);
    char buffer[1 << 16];
    std::ptrdiff_t got = 0;
    while ((got = source.read(buffer, sizeof buffer)) > 0 && bytes.size() <= journalSizeLimit)
        bytes.append(buffer, std::size_t(got));
    close(fd);
    if (got < 0) {
        problem = path + ": " + source.error();
        return false;
    }
    if (bytes.size() > journalSizeLimit) {
        problem = path + ": журнал больше " + std::to_string(journalSizeLimit >> 20) + " МиБ";
        return false;
    }
    return true;
}

namespace {

// Why a file that only a spreadsheet program opens is no journal: a book
// with a password, an old .xls; nothing for a table or a book.
std::optional<std::string> unreadableBook(const std::string& path, WorkbookSignature signature) {
    if (signature == WorkbookSignature::PasswordProtected)
        return journalLine(path, passwordProtected);
    if (signature == WorkbookSignature::OldXls) return journalLine(path, oldXlsRefusal);
    return std::nullopt;
}

// The book at path, opened for libzip; nothing, with problem set, if it cannot be.
std::unique_ptr<ZipWorkbook> openBook(const std::string& path, std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = journalLine(path, std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<ZipWorkbook>(fd, false);  // a journal is small
}

// The book journal at path with the row after its table's last row, written
// into outFd: only the sheet's part changes, every other entry is copied as
// it is stored. False, with problem set, when it cannot take the row.
bool addToBook(const std::string& path, const JournalRow& row, int outFd, std::string& problem) {
    const std::unique_ptr<ZipWorkbook> book = openBook(path, problem);
    if (!book) return false;
    const std::optional<EditedPart> edited = bookWithRow(*book, path, row, problem);
    if (!edited) return false;
    ZipWorkbookOutput output(outFd, path, *book, 1);
    if (!output.sheetPart().write(edited->bytes)) {
        problem = journalLine(path, output.sheetPart().error(), "; журнал не изменён");
        return false;
    }
    if (const std::string failed = output.write(book->entries(), edited->path); !failed.empty()) {
        problem = journalLine(path, failed, "; журнал не изменён");
        return false;
    }
    return true;
}

// A new book journal, .ods or .xlsx: the journal's header in its first row,
// the examination in its second, on a sheet «Журнал»; written into outFd.
bool newBook(const std::string& path, WorkbookKind kind, const JournalRow& row, int outFd,
             std::string& problem) {
    const std::optional<BookEntries> parts = newBookJournal(kind, row, problem);
    if (!parts) {
        problem = journalLine(path, problem);
        return false;
    }
    problem = writeNewBook(outFd, path, *parts, kind == WorkbookKind::Ods ? "mimetype" : "");
    return problem.empty();
}

}  // namespace

std::variant<Journal, std::string> readJournal(const std::string& path) {
    std::string bytes, problem;
    if (!readJournalFile(path, bytes, problem)) return problem;
    const WorkbookSignature signature = workbookSignature(bytes);
    if (auto refused = unreadableBook(path, signature)) return std::move(*refused);
    if (signature == WorkbookSignature::None) return Journal::fromBytes(bytes, path);
    const std::unique_ptr<ZipWorkbook> book = openBook(path, problem);
    if (!book) return problem;
    return readBookJournal(*book, path);
}

std::string appendToJournal(const std::string& path, const JournalRow& row) {
    const FolderLock lock(path);
    // Another program may change the journal while the new one is written:
    // then it is read again, a few times at most.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const FileState before = stateOf(path);
        // A file marked read-only is kept so, whoever may write it.
        if (before.exists && (access(path.c_str(), W_OK) != 0 || (before.mode & 0222) == 0))
            return path + ": журнал только для чтения; строка не добавлена";
        std::string bytes, problem;
        if (before.exists && !readJournalFile(path, bytes, problem)) return problem;
        const WorkbookSignature signature = workbookSignature(bytes);
        if (auto refused = unreadableBook(path, signature)) return std::move(*refused);
        const bool book = signature == WorkbookSignature::Zip;
        const std::optional<WorkbookKind> newKind =
            before.exists ? std::nullopt : newJournalKind(path);
        std::optional<std::string> journal;
        if (!book && !newKind) {
            journal = journalWithRow(bytes, path, row, problem);
            if (!journal) return problem;
        }
        std::optional<OutputFile> out = OutputFile::open(path, problem);
        if (!out) return journalLine(path, problem);
        if ((book && !addToBook(path, row, out->fd(), problem)) ||
            (newKind && !newBook(path, *newKind, row, out->fd(), problem))) {
            out->abandon();
            return problem;
        }
        if ((journal && !writeAll(out->fd(), *journal, problem)) || fsync(out->fd()) != 0) {
            if (problem.empty()) problem = std::strerror(errno);
            out->abandon();
            return journalLine(path, problem, "; журнал не изменён");
        }
        if (!(stateOf(path) == before)) {
            out->abandon();
            continue;
        }
        if (!out->commit(problem)) return journalLine(path, problem, "; журнал не изменён");
        return {};
    }
    return path + ": журнал всё время меняет другая программа; строка не добавлена";
}

}  // namespace quorvel::batch
