#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_stream.h"
#include "error_output.h"

namespace quorvel::batch {

inline constexpr int exitScored = 0;       // every row was scored
inline constexpr int exitSomeRefused = 1;  // some rows were refused; all were written
inline constexpr int exitFormatError = 2;  // usage, unreadable input, failed write, bad table

// Where the result sheets of scored rows go, one after another in table
// order (a PDF file, say). It keeps its own failures.
class SheetSink {
   public:
    virtual ~SheetSink() = default;
    virtual void add(const std::string& svg) = 0;
};

// What the rows came to, a stretch at a time in table order, for a caller
// that shows it as it goes (the page's progress and summary).
class RowReport {
   public:
    virtual ~RowReport() = default;
    // The rows of the latest stretch: how many were scored, and each refused
    // one with the line it begins on and its message as the error column
    // holds it.
    virtual void rows(std::size_t scored,
                      const std::vector<std::pair<std::size_t, std::string>>& refused) = 0;
};

struct ScoreOptions {
    bool raw = false;   // add the raw values and the index
    unsigned jobs = 1;  // threads that score blocks of rows at once
    // About how much text one block of whole rows holds.
    std::size_t blockSize = std::size_t(256) << 10;
    // A result sheet for every scored row, made on sheetDate (dd.mm.yyyy),
    // with the value of the column named sheetIdColumn (if any) as its code.
    SheetSink* sheets = nullptr;
    std::string sheetDate{};
    std::string sheetIdColumn{};
    RowReport* report = nullptr;
    // How the front end chooses a book's sheet, said after the other sheets'
    // names when the sheet read has no header.
    std::string chooseSheet{};
    // How a failed write names the output.
    std::string outputName = "стандартный вывод";
    // Rows in their plainest form (no quotes, plain numbers, the sex spelt as
    // listed) are taken by a shortcut past the general reader; the output is
    // the same either way, which the tests check by turning it off.
    bool plainRowShortcut = true;
};

// The processors this process may run on.
unsigned availableProcessors();

// Reads a table from source and writes it to sink with the scores of every
// row, in the input's encoding. Result columns already in the table (from
// an earlier run) are filled in place; the others are added after the
// table's own. A problem with the table as a whole, or with reading or
// writing, goes to err as one line that names the table (name) and the line,
// after every row scored until then has been written. Blocks of rows are
// scored on options.jobs threads and written in input order: the output is
// the same for any number of jobs. Returns the exit status.
int scoreTable(ByteSource& source, ByteSink& sink, ErrorOutput& err, const std::string& name,
               const ScoreOptions& options);

// The same for a table held in memory; the output is appended to output.
int scoreTable(std::string_view input, std::string& output, ErrorOutput& err,
               const std::string& name, const ScoreOptions& options);

}  // namespace quorvel::batch
