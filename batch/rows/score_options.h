#pragma once

// What a run of the scorer is asked to do, and what it may answer: the
// options every front end fills in, the exit statuses, where the sheets and
// the rows' progress go.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error_output.h"
#include "group_figures.h"
#include "row_figures.h"
#include "scored_entries.h"
#include "text_encoding.h"

namespace quorvel::batch {

inline constexpr int exitScored = 0;       // every row was scored
inline constexpr int exitSomeRefused = 1;  // some rows were refused; all were written
inline constexpr int exitFormatError = 2;  // usage, unreadable input, failed write, bad table

// A run stopped as a whole: its one line, naming where (the table, its line),
// and the status.
inline int refuseRun(ErrorOutput& err, std::string_view where, std::string_view message) {
    err.line({where, ": ", message});
    return exitFormatError;
}

// Where the scored rows go that result sheets are made of, one after
// another in table order: the person, and the row's values in the columns
// named for the sheets' code and examination day (empty where none is
// named). It keeps its own failures.
class SheetSink {
   public:
    virtual ~SheetSink() = default;
    virtual void add(const ScoredEntries& subject, std::string id, std::string examinedOn) = 0;
};

// Where the scored rows go that the group report sums up, in table order:
// a row at a time, or the figures of a block of rows summed already.
class FiguresSink {
   public:
    virtual ~FiguresSink() = default;
    virtual void add(const RowFigures& row) = 0;
    virtual void join(const TableFigures& later) = 0;
};

// How a text table writes itself, once its header is found: what a row
// added to it must follow.
struct TextTableForm {
    Encoding encoding = Encoding::Utf8;
    char delimiter = ';';
    char decimalMark = ',';  // of its numbers, as its first rows write them
    std::string lineEnd;     // the header's
    std::vector<std::string> header;
};

// Where a book's table stands, once its sheet is read: what a row added to
// it must follow.
struct BookTableForm {
    std::string part;       // the archive's part that holds the sheet
    std::size_t table = 0;  // which of the part's tables (an .ods content holds them all)
    std::vector<std::string> header;
    std::size_t lastRow = 0;  // the last row with anything in it, from 1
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
    // A book's sheets that its user sees, in order, once they are read (so
    // that a front end can offer the others), whether or not it is scored.
    virtual void bookSheets(const std::vector<std::string>& visible) { (void)visible; }
    // A text table's form, once its header is found; a book table's, once
    // its sheet is read.
    virtual void textTable(const TextTableForm& form) { (void)form; }
    virtual void bookTable(const BookTableForm& form) { (void)form; }
};

struct ScoreOptions {
    bool raw = false;   // add the raw values and the index
    unsigned jobs = 1;  // threads that score blocks of rows at once
    // About how much text one block of whole rows holds.
    std::size_t blockSize = std::size_t(256) << 10;
    // A result sheet for every scored row, with the values of the columns
    // named sheetIdColumn and sheetDateColumn (if any) as its code and day.
    SheetSink* sheets = nullptr;
    std::string sheetIdColumn{};
    std::string sheetDateColumn{};
    // The scored rows' figures for the group report, and the column whose
    // values part the rows into its groups.
    FiguresSink* figures = nullptr;
    std::string groupColumn{};
    // What those columns are for, as the message for a missing one says.
    std::string sheetIdFor = "--sheet-id", sheetDateFor = "--sheet-date", groupFor = "--group-by";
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

}  // namespace quorvel::batch
