// A workbook file read with libzip, its parts parsed with expat as they inflate; a book written.

#include "zip_workbook.h"

#include "deflated_part.h"
#include "inflated_pieces.h"
#include "job_pool.h"
#include "xml_pieces.h"
#include "xml_stream_parser.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace quorvel::batch {

// Reads and writes workbooks as zip archives through libzip. Reading goes through inflate(), which
// finds an entry, holds it to the sizes in its header and passes its bytes in pieces to a callback
// that parses, copies or hands them out to jobs. Writing gives libzip a source over the caller's
// descriptor; the parts' bytes are pulled in at zip_close(), so a source workbook, a sheet part
// and any buffers must live until then.
struct ZipWorkbook::Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

ZipWorkbook::ZipWorkbook(int fd, bool readAhead, unsigned parsingJobs)
    : archive_(std::make_unique<Archive>()), readAhead_(readAhead), parsingJobs_(parsingJobs) {
    int error = 0;
    archive_->zip = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive_->zip) {
        // libzip takes the descriptor over when it succeeds; after a failure it is still to be
        // closed here.
        close(fd);
        zip_error_t detail;
        zip_error_init_with_code(&detail, error);
        problem_ =
            damagedArchive(error == ZIP_ER_EXISTS ? repeatedPartName : zip_error_strerror(&detail));
        zip_error_fini(&detail);
    }
}

ZipWorkbook::~ZipWorkbook() = default;

std::vector<std::string> ZipWorkbook::entries() {
    std::vector<std::string> names;
    if (!archive_->zip) return names;
    const zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // By index: the book written copies each entry from its place.
        const char* name = zip_get_name(archive_->zip, zip_uint64_t(i), 0);
        // An entry without a name keeps its place as an empty string, or the indices of those
        // after it would shift.
        names.emplace_back(name ? name : "");
    }
    return names;
}

// False means that the archive is not open or gives nothing for the path. Other failures here
// return true with problem_ set, so a caller has to look at both. The callback ends the reading
// early by returning false.
template <typename Take>
bool ZipWorkbook::inflate(const std::string& path, Take take) {
    zip_t* zip = archive_->zip;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!zip || zip_stat(zip, path.c_str(), 0, &stat) != 0) return false;
    // A field of zip_stat_t counts where its bit in valid is set.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        problem_ = std::string(passwordProtected);
        return true;
    }
    // Judged by the header's sizes, before anything is inflated.
    if (stat.size > inflatedLimit(stat.comp_size)) {
        problem_ = inflatedTooFar(path);
        return true;
    }
    zip_file_t* file = zip_fopen(zip, path.c_str(), 0);
    if (!file) {
        problem_ = damagedArchive(zip_strerror(zip));
        return true;
    }
    // Closed however the taking ends, memory running out in it too; after
    // the inflating thread, which goes first.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closed(file, zip_fclose);
    {
        InflatedPieces pieces(file, readAhead_);
        unsigned long long inflated = 0;
        for (bool last = false; !last;) {
            std::string_view piece;
            if (!pieces.next(piece)) {
                problem_ = damagedArchive(zip_file_strerror(file));
                break;
            }
            // Counted before the piece is passed on, so that one crossing the limit does not reach
            // the callback.
            inflated += piece.size();
            // An entry may not inflate past the size its header gives.
            if (inflated > stat.size) {
                problem_ = inflatedTooFar(path);
                break;
            }
            // The callback gets the empty last piece too: the parser needs it to end the document.
            last = piece.empty();
            if (!take(piece, last)) break;
        }
    }
    return true;
}

bool ZipWorkbook::parse(const std::string& path, XmlHandler& handler, ByteSink* copy) {
    return parseFrom(path, handler, copy, 0);
}

// Parses from the first byte again, as expat must see the elements open around from, but serves
// the handler and the copy from there on.
bool ZipWorkbook::parseFrom(const std::string& path, XmlHandler& handler, ByteSink* copy,
                            std::uint64_t from) {
    XmlStreamParser parser(handler, from);
    std::uint64_t at = 0;
    return inflate(path, [&](std::string_view piece, bool last) {
        if (!parser.feed(piece, last)) {
            if (!parser.error().empty()) problem_ = malformedXml(path, parser.error());
            return false;
        }
        // The copy has had the bytes before from.
        const std::size_t had =
            std::size_t(std::min<std::uint64_t>(from - std::min(from, at), piece.size()));
        // With from at 1000 and pieces of 400, the first two are held back whole, the third, which
        // begins at 800, is written from its byte 200, and later ones in full.
        at += piece.size();
        if (copy && !copy->write(piece.substr(had))) {
            problem_ = copy->error();
            return false;
        }
        return true;
    });
}

bool ZipWorkbook::parseInPieces(const std::string& path, XmlHandler& handler, ByteSink* copy,
                                const std::vector<PartCut>& cuts) {
    std::unique_ptr<JobPool> jobs = cuts.empty() ? nullptr : startJobPool(parsingJobs_ + 1);
    // Without cuts or a pool the part is parsed on this thread.
    if (!jobs) return parse(path, handler, copy);
    std::optional<std::uint64_t> unparsed;
    bool found = false;
    {
        // The block ends the pieces, and their jobs with them, before the part may be inflated a
        // second time.
        XmlPieces pieces(cuts, handler, copy, std::move(jobs));
        found = inflate(path, [&](std::string_view piece, bool last) {
            if (pieces.feed(piece, last)) return true;
            if (!pieces.error().empty()) problem_ = pieces.error();
            unparsed = pieces.unparsedFrom();
            return false;
        });
    }
    // A piece that does not parse: the part parsed whole again, for what
    // it says from there on.
    if (found && unparsed && problem_.empty()) return parseFrom(path, handler, copy, *unparsed);
    return found;
}

bool ZipWorkbook::read(const std::string& path, ByteSink& sink) {
    // A sink that refuses ends the reading without problem_ being set; the sink itself has to be
    // asked why.
    return inflate(path, [&](std::string_view piece, bool) { return sink.write(piece); });
}

namespace {

// The archive written straight into a seekable file of the caller's, which
// puts it in place: libzip's own writing to a path makes a named file
// beside the output, which a killed run would leave behind.
struct FileTarget {
    int fd;
    // Where the next write goes, and the end of what has been written, which seeks are measured
    // against.
    zip_uint64_t position = 0, end = 0;
    zip_error_t error{};
};

// Answers libzip's commands for the archive's own storage. A failure is kept in target.error and
// returned as -1; libzip then asks for it with ZIP_SOURCE_ERROR.
zip_int64_t writeToFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    FileTarget& target = *static_cast<FileTarget*>(state);
    const auto failed = [&] {
        zip_error_set(&target.error, ZIP_ER_WRITE, errno);
        return zip_int64_t(-1);
    };
    switch (command) {
        case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT: {
            // An empty file: the archive is made anew.
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = 0;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            // Giving up empties the file just as beginning does, so that no half-written archive
            // stays in it.
            target.position = target.end = 0;
            return ftruncate(target.fd, 0) == 0 ? 0 : failed();
        case ZIP_SOURCE_WRITE: {
            const char* bytes = static_cast<const char*>(data);
            for (zip_uint64_t done = 0; done < length;) {
                // Written at an offset of its own, whatever the descriptor's is. It may put fewer
                // bytes than asked, so the loop goes on from done.
                const ssize_t put =
                    pwrite(target.fd, bytes + done, length - done, off_t(target.position + done));
                if (put < 0 && errno == EINTR) continue;
                // Zero counts as a failure, or the loop would not end.
                if (put <= 0) return failed();
                done += zip_uint64_t(put);
            }
            target.position += length;
            // After a seek back the end stays: 30 bytes written at 100 bring position to 130 and
            // leave an end of 5000 alone.
            target.end = std::max(target.end, target.position);
            return zip_int64_t(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            // The data says how far to move and from where: the start, position or end. A result
            // outside 0 to end is refused.
            const zip_int64_t offset = zip_source_seek_compute_offset(target.position, target.end,
                                                                      data, length, &target.error);
            if (offset < 0) return -1;
            target.position = zip_uint64_t(offset);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: return zip_int64_t(target.position);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&target.error, data, length);
        default:  // nothing to read, open, close or free
            return 0;
    }
}

// The sheet's part for libzip to store as it is: deflated already, its
// CRC and sizes known.
zip_int64_t readDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    DeflatedPart& part = *static_cast<DeflatedPart*>(state);
    switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            // The list ends at -1. Seeking is not in it, so the part is read from start to end.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = part.size();
            stat->comp_size = part.deflatedSize();
            stat->crc = part.crc();
            // Says that the bytes read are deflated already; size is their length once inflated,
            // comp_size their length in the file.
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
            return sizeof(zip_stat_t);
        }
        // Each opening starts at the first byte, wherever an earlier reading stopped.
        case ZIP_SOURCE_OPEN: std::rewind(part.file()); return 0;
        case ZIP_SOURCE_READ: {
            const std::size_t got = std::fread(data, 1, length, part.file());
            // fread gives 0 at the end as well as on failure, and ferror tells them apart. Bytes
            // got before a failure are still delivered.
            return got == 0 && std::ferror(part.file()) ? -1 : zip_int64_t(got);
        }
        case ZIP_SOURCE_ERROR: {
            zip_error_t error;
            zip_error_init_with_code(&error, ZIP_ER_READ);
            const zip_int64_t said = zip_error_to_data(&error, data, length);
            zip_error_fini(&error);
            return said;
        }
        default:  // closed or freed: the part outlives the archive
            return 0;
    }
}

// An archive made anew in the file of target, or nothing with problem set.
zip_t* openOnFile(FileTarget& target, const std::string& name, std::string& problem) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = zip_source_function_create(writeToFile, &target, &error);
    zip_t* zip = file ? zip_open_from_source(file, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!zip) {
        // The archive owns the source once it has opened; until then it is freed here.
        if (file) zip_source_free(file);
        problem = name + ": не удаётся записать книгу (" + zip_error_strerror(&error) + ")";
    }
    zip_error_fini(&error);
    return zip;
}

// The message is made first, since zip_strerror's text belongs to the archive being discarded.
std::string failedBook(zip_t* zip, const std::string& name) {
    std::string message = name + ": не удаётся записать книгу (" + zip_strerror(zip) + ")";
    zip_discard(zip);
    return message;
}

}  // namespace

// Returns an empty string on success, else the message. The parts keep their order in the archive.
std::string writeNewBook(int fd, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& parts,
                         const std::string& stored) {
    FileTarget target{fd};
    std::string problem;
    zip_t* zip = openOnFile(target, name, problem);
    if (!zip) return problem;
    for (const auto& [path, bytes] : parts) {
        // The 0 leaves the bytes with the caller: they are not copied, and are read at
        // zip_close().
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        if (!source) return failedBook(zip, name);
        const zip_int64_t index = zip_file_add(zip, path.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A source not added still belongs to this function; an added one goes with the
            // archive.
            zip_source_free(source);
            return failedBook(zip, name);
        }
        // This one part is stored uncompressed; the rest keep libzip's default method.
        if (path == stored &&
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            return failedBook(zip, name);
    }
    // A failed close leaves the archive open, so failedBook() can still read its error and discard
    // it.
    if (zip_close(zip) != 0) return failedBook(zip, name);
    return {};
}

ZipWorkbookOutput::ZipWorkbookOutput(int fd, std::string name, ZipWorkbook& source, unsigned jobs)
    : fd_(fd),
      source_(source),
      name_(std::move(name)),
      sheet_(std::make_unique<DeflatedPart>(jobs)) {}

ZipWorkbookOutput::~ZipWorkbookOutput() = default;

// The sheet's bytes are to be written here before write(), which ends the stream.
ByteSink& ZipWorkbookOutput::sheetPart() {
    return *sheet_;
}

// The entries must be the source book's own, in its order, since a name's position is the index
// its bytes are copied from.
std::string ZipWorkbookOutput::write(const std::vector<std::string>& entries,
                                     const std::string& sheetPath) {
    // Done first, because libzip asks for the sizes and the CRC, which are complete once the last
    // piece is taken. A failure here leaves the output file untouched.
    if (!sheet_->finish()) return sheet_->error();
    FileTarget target{fd_};
    std::string problem;
    zip_t* zip = openOnFile(target, name_, problem);
    if (!zip) return problem;
    const auto failed = [&] { return failedBook(zip, name_); };
    zip_t* book = source_.archive_->zip;
    for (zip_uint64_t entry = 0; entry < entries.size(); ++entry) {
        const std::string& path = entries[entry];
        // The sheet's part deflated as it was written; every other entry as
        // the book stores it: the same bytes, compressed or not.
        zip_source_t* source = path == sheetPath
                                   ? zip_source_function(zip, readDeflated, sheet_.get())
                                   : zip_source_zip(zip, book, entry, 0, 0, -1);
        if (!source) return failed();
        const zip_int64_t index = zip_file_add(zip, path.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return failed();
        }
    }
    // The sheet's temporary file and the source book are read during this call.
    if (zip_close(zip) != 0) return failed();
    return {};
}

}  // namespace quorvel::batch
