#pragma once

// The scored sheet written into the book's own part: every byte of it kept
// but the result cells put into its rows.

#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "job_pool.h"
#include "part_cuts.h"
#include "workbook_cells.h"
#include "workbook_reading.h"

namespace quorvel::batch {

// A cell put into a row: at that column, in place of any cell there (an
// empty one only takes the old cell away). A header cell takes the style
// of the header's last cell.
struct CellPut {
    std::size_t column = 0;
    Cell cell;  // a number, a text, or empty
    bool headerStyle = false;
};

// One row that a row element of the sheet stands for, with what goes into it.
struct RowCopy {
    std::size_t number = 1;
    std::vector<CellPut> cells;  // in column order
};

// What becomes of one row element: none, it is kept byte for byte; else
// one copy for each row it stands for (an .ods row repeated is written out).
struct RowEdit {
    std::vector<RowCopy> copies;
};

// Edits the part that holds the sheet (an .xlsx sheet, an .ods content with
// all its tables) in two passes over its bytes: the first finds how many
// columns the sheet uses (cells with something in them, merged ranges);
// the second copies the part through to out, each row element of the chosen
// sheet changed as the edits handed over for it say, in the order of the
// rows. The edits are handed over ahead of the bytes, as the part's reader
// reads them. The dimension of an .xlsx sheet and the columns of an .ods
// table widen with the results.
class SheetEditor {
   public:
    // The first pass's rows are measured on the measuring jobs, the
    // second's written on the writing jobs, where there are any.
    SheetEditor(WorkbookKind kind, ByteSink& out, std::unique_ptr<JobPool> measuring = nullptr,
                std::unique_ptr<JobPool> writing = nullptr);
    ~SheetEditor();

    // The first pass: the part's bytes go here.
    ByteSink& measuring();
    // The sheet edited: which of the part's tables (always 0 for .xlsx).
    void chooseSheet(std::size_t index);
    // How many columns the chosen sheet uses (its last used one, plus one).
    std::size_t usedColumns() const;
    // Where the part may be cut to be parsed in pieces, as the first pass
    // found once it ended; none where it is best parsed whole.
    const std::vector<PartCut>& cuts() const;
    // How wide the sheet is with its results: told once the header is found.
    void widen(std::size_t columns);
    void edit(RowEdit edit);
    // The second pass: the part's bytes again.
    ByteSink& editing();
    // After the second pass: false when the part could not be written, or
    // its rows did not match the edits (failure() says why).
    bool finish();
    const std::string& failure() const;

    // The second pass's next bytes with what was handed over before them
    // (the edits, the sheet chosen, the width): the reading side takes it,
    // and the editing side, in order, takes it in; so the editing may run
    // on a thread of its own. editing() does both at once. take() answers
    // as editing()'s write does, and takenError() as its error().
    // Which table is chosen before the reading has come to it: none, so
    // that no row of the tables before it is taken for one of its.
    static constexpr std::size_t noneChosen = std::numeric_limits<std::size_t>::max();

    struct Handover {
        std::vector<RowEdit> edits;
        std::size_t chosen = noneChosen, width = 0;
        std::string bytes;
    };
    Handover handover(std::string_view bytes);
    bool take(Handover handover);
    const std::string& takenError() const;

    class Pass;

   private:
    class Editing : public ByteSink {
       public:
        explicit Editing(SheetEditor& editor) : editor_(editor) {}
        bool write(std::string_view bytes) override;

       private:
        SheetEditor& editor_;
    };

    // The edits and choices handed over taken in, then the bytes edited.
    bool editNext(std::vector<RowEdit>& edits, std::size_t chosen, std::size_t width,
                  std::string_view bytes);

    std::unique_ptr<Pass> measure_, edit_;
    Editing editing_{*this};
    std::vector<RowEdit> edits_;  // handed over since the last bytes
    std::size_t chosen_ = noneChosen, width_ = 0;
};

// Text in XML, escaped; where it needs them, CR and tabs as references too.
void appendXmlText(std::string& out, std::string_view text, bool attribute);

}  // namespace quorvel::batch
