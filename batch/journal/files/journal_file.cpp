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
#include "journal_scoring.h"
#include "output_file.h"
#include "row_appending.h"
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

namespace {

// The journal's one line: its path, what went wrong, what became of it.
std::string journalLine(const std::string& path, std::string_view problem,
                        std::string_view outcome = {}) {
    std::string line = path;
    line.append(": ").append(problem).append(outcome);
    return line;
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

// A book's scoring read for its rows alone: nothing is written.
class UnwrittenBook : public WorkbookOutput {
   public:
    ByteSink& sheetPart() override { return dropped_; }
    std::string write(const std::vector<std::string>&, const std::string&) override { return {}; }

   private:
    class Dropped : public ByteSink {
       public:
        bool write(std::string_view) override { return true; }
    } dropped_;
};

// Why a file that only a spreadsheet program opens is no journal: a book
// with a password, an old .xls; nothing for a table or a book.
std::optional<std::string> unreadableBook(const std::string& path, WorkbookSignature signature) {
    if (signature == WorkbookSignature::PasswordProtected)
        return journalLine(path, passwordProtected);
    if (signature == WorkbookSignature::OldXls) return journalLine(path, oldXlsRefusal);
    return std::nullopt;
}

}  // namespace

namespace {

// The book at path, opened for libzip; nothing, with problem set, if it cannot be.
std::unique_ptr<ZipWorkbook> openBook(const std::string& path, std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = journalLine(path, std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<ZipWorkbook>(fd);
}

// A book journal scored for its rows and form alone, as quorvel-score reads
// its first visible sheet; the scorer's status.
int scoreBookJournal(const std::string& path, const ScoreOptions& options, ErrorOutput& err) {
    std::string problem;
    const std::unique_ptr<ZipWorkbook> book = openBook(path, problem);
    if (!book) {
        err.line({problem});
        return exitFormatError;
    }
    UnwrittenBook unwritten;
    return scoreWorkbook(*book, unwritten, err, path, "", options);
}

// The row as a book's cells: numbers as number cells, the rest as text.
std::vector<AddedCell> bookCells(const BookTableForm& form, const JournalRow& row) {
    std::vector<AddedCell> cells;
    const std::vector<JournalField> fields = journalFields(form.header, '.', row, false);
    for (std::size_t column = 0; column < fields.size(); ++column) {
        std::string_view text = fields[column].text;
        if (text.empty()) continue;
        if (fields[column].number && text.starts_with('+')) text.remove_prefix(1);
        cells.push_back(
            {column,
             {fields[column].number ? CellKind::Number : CellKind::Text, std::string(text)}});
    }
    return cells;
}

// The book journal at path with the row after its table's last row, written
// into outFd: only the sheet's part changes, every other entry is copied as
// it is stored. False, with problem set, when it cannot take the row.
bool addToBook(const std::string& path, const JournalRow& row, int outFd, std::string& problem) {
    FormCaught caught;
    ScoreOptions options = journalOptions();
    options.report = &caught;
    CaughtLines err;
    if (scoreBookJournal(path, options, err) == exitFormatError || !caught.book()) {
        problem = err.first();
        return false;
    }
    const std::optional<BookTableForm>& form = caught.book();
    const std::unique_ptr<ZipWorkbook> book = openBook(path, problem);
    if (!book) return false;
    const std::optional<WorkbookKind> kind = workbookKind(book->entries());
    StringSink part;
    if (!kind || !book->read(form->part, part)) {
        problem = journalLine(path, book->problem().empty() ? notAWorkbook : book->problem());
        return false;
    }
    const std::optional<std::string> added = withRowAdded(
        *kind, part.bytes(), form->table, form->lastRow, bookCells(*form, row), problem);
    if (!added) {
        problem = journalLine(path, problem, "; журнал не изменён");
        return false;
    }
    ZipWorkbookOutput output(outFd, path, *book);
    if (!output.sheetPart().write(*added)) {
        problem = journalLine(path, output.sheetPart().error(), "; журнал не изменён");
        return false;
    }
    if (const std::string failed = output.write(book->entries(), form->part); !failed.empty()) {
        problem = journalLine(path, failed, "; журнал не изменён");
        return false;
    }
    return true;
}

// A new book journal, .ods or .xlsx: the journal's header in its first row,
// the examination in its second, on a sheet «Журнал»; written into outFd.
bool newBook(const std::string& path, bool ods, const JournalRow& row, int outFd,
             std::string& problem) {
    constexpr std::string_view sheetName = "Журнал";
    BookTableForm form{{}, 0, newJournalHeader(), 1};
    std::vector<AddedCell> header;
    for (std::size_t column = 0; column < form.header.size(); ++column)
        header.push_back({column, {CellKind::Text, form.header[column]}});
    std::string part;
    if (ods) {
        part =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
            "<office:body><office:spreadsheet><table:table table:name=\"" +
            std::string(sheetName) + "\"><table:table-column table:number-columns-repeated=\"" +
            std::to_string(form.header.size()) +
            "\"/></table:table></office:spreadsheet></office:body></office:document-content>";
    } else {
        part =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/>"
            "</worksheet>";
    }
    const WorkbookKind kind = ods ? WorkbookKind::Ods : WorkbookKind::Xlsx;
    std::optional<std::string> filled = withRowAdded(kind, part, 0, 0, header, problem);
    if (filled) filled = withRowAdded(kind, *filled, 0, 1, bookCells(form, row), problem);
    if (!filled) {
        problem = journalLine(path, problem);
        return false;
    }
    const std::string relationships =
        "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string officeDocument =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::vector<std::pair<std::string, std::string>> parts =
        ods ? std::vector<std::pair<
                  std::string,
                  std::string>>{{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                {"META-INF/manifest.xml",
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
                                 "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:"
                                 "1.0\" "
                                 "manifest:version=\"1.2\"><manifest:file-entry "
                                 "manifest:full-path=\"/\" "
                                 "manifest:version=\"1.2\" "
                                 "manifest:media-type=\"application/"
                                 "vnd.oasis.opendocument.spreadsheet\"/>"
                                 "<manifest:file-entry manifest:full-path=\"content.xml\" "
                                 "manifest:media-type=\"text/xml\"/></manifest:manifest>"},
                                {"content.xml", *filled}}
            : std::vector<std::pair<std::string, std::string>>{
                  {"[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" "
                   "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                   "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
                  {"_rels/.rels",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Relationships xmlns=\"" +
                       relationships + "\"><Relationship Id=\"rId1\" Type=\"" + officeDocument +
                       "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>"},
                  {"xl/workbook.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook "
                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"" +
                       officeDocument + "\"><sheets><sheet name=\"" + std::string(sheetName) +
                       "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
                  {"xl/_rels/workbook.xml.rels",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Relationships xmlns=\"" +
                       relationships + "\"><Relationship Id=\"rId1\" Type=\"" + officeDocument +
                       "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                  {"xl/worksheets/sheet1.xml", *filled}};
    problem = writeNewBook(outFd, path, parts, ods ? "mimetype" : "");
    return problem.empty();
}

}  // namespace

std::variant<Journal, std::string> readJournal(const std::string& path) {
    std::string bytes, problem;
    if (!readJournalFile(path, bytes, problem)) return problem;
    const WorkbookSignature signature = workbookSignature(bytes);
    if (auto refused = unreadableBook(path, signature)) return std::move(*refused);
    if (signature == WorkbookSignature::None) return Journal::fromBytes(bytes, path);
    return Journal::scored([&](const ScoreOptions& options, ErrorOutput& err) {
        return scoreBookJournal(path, options, err);
    });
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
        const bool newOds = !before.exists && path.ends_with(".ods");
        const bool newXlsx = !before.exists && path.ends_with(".xlsx");
        std::optional<std::string> journal;
        if (!book && !newOds && !newXlsx) {
            journal = journalWithRow(bytes, path, row, problem);
            if (!journal) return problem;
        }
        std::optional<OutputFile> out = OutputFile::open(path, problem);
        if (!out) return journalLine(path, problem);
        if ((book && !addToBook(path, row, out->fd(), problem)) ||
            ((newOds || newXlsx) && !newBook(path, newOds, row, out->fd(), problem))) {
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
