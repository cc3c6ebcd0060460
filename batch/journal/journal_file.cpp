/*
 * Reads a journal's file into memory under a size limit, and runs the table scorer over such bytes
 * with the scored table thrown away. What a caller learns comes through the sheets and report its
 * options point to, the error lines and the status. The options made here start with a sink that
 * drops the sheets, which a caller may replace with its own.
 */
#include "journal_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "byte_stream.h"
#include "journal_reading.h"
#include "score_table.h"

namespace quorvel::batch {
namespace {

class DroppedBytes : public ByteSink {
   public:
    bool write(std::string_view) override { return true; }
};

class DroppedSheets : public SheetSink {
   public:
    void add(const ScoredEntries&, std::string, std::string) override {}
};

}  // namespace

// Appends to bytes without clearing it, so the caller passes an empty string; after a failure it
// may hold part of the file.
bool readJournalFile(const std::string& path, std::string& bytes, std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = path + ": " + (errno == ENOENT ? "журнал не найден" : std::strerror(errno));
        return false;
    }
    FileSource source(fd);
    char buffer[1 << 16];
    std::ptrdiff_t got = 0;
    // Stops once past the limit, so an oversized file costs little more memory than the limit;
    // exactly 256 MiB still passes.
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

ScoreOptions journalOptions() {
    // Static because the returned options keep a pointer to it after this function ends.
    static DroppedSheets dropped;
    ScoreOptions options;
    options.sheets = &dropped;  // so that the code and day columns are looked for
    options.sheetIdColumn = journalCodeColumn;
    options.sheetDateColumn = journalDateColumn;
    options.sheetIdFor = options.sheetDateFor = "журнала";
    return options;
}

int scoreJournal(std::string_view bytes, const std::string& name, const ScoreOptions& options,
                 ErrorOutput& err) {
    StringSource source(bytes);
    DroppedBytes dropped;
    return scoreTable(source, dropped, err, name, options);
}

}  // namespace quorvel::batch
