/*
 * Runs the scorer over journal bytes in memory and drops the table it writes, so that callers who
 * start from journalOptions and set their own sheets or report get just what those receive.
 */
#include "journal_scoring.h"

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

std::string journalLine(const std::string& name, std::string_view problem,
                        std::string_view outcome) {
    std::string line = name;
    // Nothing is put between problem and outcome, so an outcome has to bring its own separator.
    line.append(": ").append(problem).append(outcome);
    return line;
}

ScoreOptions journalOptions() {
    // Static, because the returned options keep a pointer to it after this call ends.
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
