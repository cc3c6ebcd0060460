/*
 * Reads the parts of a zipped workbook as XML events, and packs finished parts into a new archive.
 * One archive handle, opened from a descriptor, serves both listing and parsing: an entry is
 * inflated a piece at a time into expat, whose callbacks pass through a relay to the caller's
 * handler. Failures in reading are left as text in problem_. For writing, the sheet is first
 * streamed into a temporary file; libzip then reads that file and the in-memory parts as the
 * archive closes.
 */
#include "zip_workbook.h"

#include <expat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorvel::batch {

struct ZipWorkbook::Archive {
    zip_t* zip = nullptr;
    std::string problem;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

namespace {

std::string damaged(const std::string& detail) {
    return "архив книги повреждён или обрезан (" + detail + ")";
}

// Hands expat's events to a handler, stopping the parser once the handler
// wants no more.
struct ExpatRelay {
    XML_Parser parser;
    XmlHandler& handler;
    std::vector<XmlAttribute> attributes;
    bool doctype = false;

    void stopIfDone() {
        // XML_FALSE makes the stop final: XML_Parse then returns XML_STATUS_ERROR, so parse has to
        // ask the handler before it calls the XML malformed.
        if (handler.wantsNoMore()) XML_StopParser(parser, XML_FALSE);
    }
    static void start(void* data, const XML_Char* name, const XML_Char** pairs) {
        auto& relay = *static_cast<ExpatRelay*>(data);
        relay.attributes.clear();
        // Names and values alternate up to a null: {"r", "A1", "s", "2", null} gives two
        // attributes.
        for (; pairs[0]; pairs += 2) relay.attributes.push_back({pairs[0], pairs[1]});
        relay.handler.start(name, relay.attributes);
        relay.stopIfDone();
    }
    static void end(void* data, const XML_Char* name) {
        auto& relay = *static_cast<ExpatRelay*>(data);
        relay.handler.end(name);
        relay.stopIfDone();
    }
    static void text(void* data, const XML_Char* text, int length) {
        auto& relay = *static_cast<ExpatRelay*>(data);
        relay.handler.text(std::string_view(text, std::size_t(length)));
        relay.stopIfDone();
    }
    // A book's parts declare no document types; one that does is refused
    // before any entity of it could be expanded.
    static void startDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto& relay = *static_cast<ExpatRelay*>(data);
        relay.doctype = true;
        XML_StopParser(relay.parser, XML_FALSE);
    }
};

}  // namespace

ZipWorkbook::ZipWorkbook(int fd) : archive_(std::make_unique<Archive>()) {
    int error = 0;
    archive_->zip = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive_->zip) {
        // libzip takes over the descriptor only when opening succeeds, so on failure it is closed
        // here. The null zip left behind makes entries() return nothing and parse() return false.
        close(fd);
        zip_error_t detail;
        zip_error_init_with_code(&detail, error);
        problem_ = damaged(zip_error_strerror(&detail));
        zip_error_fini(&detail);
    }
}

ZipWorkbook::~ZipWorkbook() = default;

std::vector<std::string> ZipWorkbook::entries() {
    std::vector<std::string> names;
    if (!archive_->zip) return names;
    const zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(archive_->zip, zip_uint64_t(i), 0))
            names.emplace_back(name);
    }
    return names;
}

// False means only that there is no archive or no such entry; any later failure returns true with
// problem_ set, so callers must look at both.
bool ZipWorkbook::parse(const std::string& path, XmlHandler& handler) {
    zip_t* zip = archive_->zip;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!zip || zip_stat(zip, path.c_str(), 0, &stat) != 0) return false;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        problem_ = std::string(passwordProtected);
        return true;
    }
    // The ratio is eased by 1 MiB so that tiny entries are not refused: with comp_size 0 the limit
    // is still 1048576 bytes, unless inflatedLimit is lower.
    const unsigned long long limit =
        std::min(inflatedLimit, inflateRatioLimit * stat.comp_size + (1ULL << 20));
    if (stat.size > limit) {
        problem_ = inflatedTooFar(path);
        return true;
    }
    zip_file_t* file = zip_fopen(zip, path.c_str(), 0);
    if (!file) {
        problem_ = damaged(zip_strerror(zip));
        return true;
    }
    XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
    ExpatRelay relay{parser, handler, {}};
    XML_SetUserData(parser, &relay);
    XML_SetElementHandler(parser, ExpatRelay::start, ExpatRelay::end);
    XML_SetCharacterDataHandler(parser, ExpatRelay::text);
    XML_SetStartDoctypeDeclHandler(parser, ExpatRelay::startDoctype);

    std::vector<char> buffer(std::size_t(256) << 10);
    unsigned long long inflated = 0;
    bool last = false;
    while (!last) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            problem_ = damaged(zip_file_strerror(file));
            break;
        }
        // Checked before the piece is parsed, so bytes past the declared size, which was itself
        // held to the limit above, never reach the handler.
        inflated += zip_uint64_t(got);
        // An entry may not inflate past the size its header gives.
        if (inflated > stat.size) {
            problem_ = inflatedTooFar(path);
            break;
        }
        // The empty read is passed on too, as expat's final call, which is where a document cut
        // short shows up as an error. Full reads of a 600 KiB part go 256, 256, 88, then 0.
        last = got == 0;
        if (XML_Parse(parser, buffer.data(), int(got), last) == XML_STATUS_ERROR) {
            // A stop asked for by a callback also arrives as an error, so both deliberate stops
            // are ruled out before expat's own message and line are used.
            if (relay.doctype)
                problem_ = malformedXml(path, "объявление DOCTYPE");
            else if (handler.wantsNoMore())
                problem_.clear();  // the handler stopped it and says why
            else
                problem_ = malformedXml(path, "строка " +
                                                  std::to_string(XML_GetCurrentLineNumber(parser)) +
                                                  ": " + XML_ErrorString(XML_GetErrorCode(parser)));
            break;
        }
        if (handler.wantsNoMore()) break;
    }
    XML_ParserFree(parser);
    zip_fclose(file);
    return true;
}

// Holds the sheet while it is produced. The file is null if it could not be created or once libzip
// has taken it over, and the destructor closes it only while it is still owned here.
struct ZipWorkbookOutput::TemporaryFile : ByteSink {
    std::FILE* file = std::tmpfile();
    ~TemporaryFile() override {
        if (file) std::fclose(file);
    }
    bool write(std::string_view bytes) override {
        if (!file) {
            error_ = std::string("не удаётся создать временный файл: ") + std::strerror(errno);
            return false;
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            error_ = std::string("временный файл не записан: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
};

ZipWorkbookOutput::ZipWorkbookOutput(std::string path)
    : path_(std::move(path)), sheet_(std::make_unique<TemporaryFile>()) {}

ZipWorkbookOutput::~ZipWorkbookOutput() = default;

ByteSink& ZipWorkbookOutput::sheetPart() {
    return *sheet_;
}

std::string ZipWorkbookOutput::write(const std::vector<ArchivePart>& parts) {
    // Flushed here because rewind below reports no failure. After the file has been handed over,
    // another call ends at this test.
    if (!sheet_->file || std::fflush(sheet_->file) != 0)
        return std::string("временный файл не записан: ") + std::strerror(errno);
    int error = 0;
    zip_t* zip = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_error_t detail;
        zip_error_init_with_code(&detail, error);
        std::string message =
            path_ + ": не удаётся записать книгу (" + zip_error_strerror(&detail) + ")";
        zip_error_fini(&detail);
        return message;
    }
    // The message is built before zip_discard, which frees the archive that zip_strerror reads
    // from.
    const auto failed = [&] {
        std::string message = path_ + ": не удаётся записать книгу (" + zip_strerror(zip) + ")";
        zip_discard(zip);
        return message;
    };
    for (const ArchivePart& part : parts) {
        zip_source_t* source = nullptr;
        if (part.sheet) {
            // libzip reads the file when it writes the archive, and closes it then.
            std::rewind(sheet_->file);
            source = zip_source_filep(zip, sheet_->file, 0, -1);
            // From here the source closes the file, so giving up the pointer prevents a second
            // fclose. Hence at most one part may be the sheet.
            if (source) sheet_->file = nullptr;
        } else {
            // The bytes are not copied (the last argument 0 also leaves them the caller's), so
            // parts must stay unchanged until zip_close.
            source = zip_source_buffer(zip, part.bytes.data(), part.bytes.size(), 0);
        }
        if (!source) return failed();
        const zip_int64_t index = zip_file_add(zip, part.path.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive owns a source only once it has been added; after a failed add it must be
            // freed here.
            zip_source_free(source);
            return failed();
        }
        if (part.stored && zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            return failed();
    }
    // The parts are read, compressed and written in this call, so read and disk errors can first
    // appear here. A failed close leaves the archive open, and failed() discards it.
    if (zip_close(zip) != 0) return failed();
    return {};
}

}  // namespace quorvel::batch
