#pragma once

// Scoring a text table a block of whole records at a time, on any job.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "column_map.h"
#include "result_columns.h"
#include "row_scoring.h"
#include "sheet_columns.h"
#include "table_reader.h"

namespace quorvel::batch {

// A block of whole records and where it stands in the input.
struct Block {
    std::string text;
    std::size_t firstLine = 1;
    bool cutOff = false;  // the input's read failed: its last record may be cut off
};

// A scored row's result sheet as it waits for its turn: what it shows, its
// code and day. It becomes SVG only when it is drawn, so that the
// blocks in flight hold a few hundred bytes a sheet rather than the sheet.
struct PendingSheet {
    ScoredEntries subject;
    std::string id;
    std::string examinedOn;
};

// What scoring a block gave: its output text, and where it had to stop.
struct ScoredBlock {
    std::string output;
    std::vector<PendingSheet> sheets;     // the result sheets of its scored rows, in order
    std::optional<TableFigures> figures;  // its scored rows' figures for the report
    bool allScored = true;
    std::size_t nextLine = 0;        // the first line after its last record written
    std::optional<std::size_t> cut;  // the line of a record cut off by a failed read
    // A record it could not take (malformed, or no memory left), and its line.
    std::optional<std::pair<std::size_t, std::string>> problem;
    bool unterminated = false;  // its last record has no line end
    // Its rows scored, and the refused ones with their lines (when wanted).
    std::size_t scoredRows = 0;
    std::vector<std::pair<std::size_t, std::string>> refusals;
};

// Where memory ran out: the rows before it are written.
inline const std::string outOfMemory = "недостаточно памяти; строки до этой записаны";

// What a table's blocks are scored for, in plain values: its header as it
// names its columns, and the run's choices. A scorer made from it scores
// blocks as the run's own does, wherever it is made (the page's workers
// each make one from the form the run hands them).
struct BlockForm {
    char delimiter = ';';
    char rawMark = ',';  // the decimal mark of the raw values written
    std::vector<std::string> header;
    bool raw = false;
    // The scored rows' figures, when wanted, with their value in the
    // column of the groups, if there are groups.
    bool figures = false;
    std::optional<std::size_t> groupColumn;
    bool listRefusals = false;     // each block lists its refused rows
    bool plainRowShortcut = true;  // rows in their plainest form skip the reader
};

// Scores blocks of a table's records: each row with its results, as the
// layout places them. It holds nothing that changes, so several jobs may
// share one.
class BlockScorer {
   public:
    // The table's columns, where the results go and the rows' sheets, when
    // wanted, as the form makes them: the scorer keeps the references.
    BlockScorer(const BlockForm& form, const ColumnMap& columns, const ResultLayout& layout,
                const std::optional<SheetColumns>& sheets);

    // Scores a block's records; where memory runs out, it keeps the records
    // written before and says where it stopped. The output text is written
    // into the room of the one given (a block's before), whose text is dropped.
    ScoredBlock score(const Block& block, std::string output = {}) const;

   private:
    static constexpr std::size_t noResult = std::size_t(-1);

    void scoreRecords(const Block& block, ScoredBlock& scored, std::size_t& written,
                      std::size_t& sheets) const;

    // A row with its results: the table's own fields as their bytes stand,
    // the results quoted where they need it.
    void writeRow(std::string& out, const TableReader& reader, std::size_t width,
                  const RowResult& result) const;
    // The results that go after a row's own fields, each after a delimiter.
    // With shown, a scored row's shown scores are kept there as they are
    // written (where every result is plain).
    void writeAppendedResults(std::string& out, const RowResult& result,
                              std::array<int, 6>* shown = nullptr) const;

    // Scores and writes the record at text[at] if it is a plain row: as many
    // unquoted fields as the header, every entry a short plain decimal in
    // range, the sex spelt as listed, then LF or CR LF. Returns the end of
    // the record with its line end, or 0 (with nothing written) for a row
    // that the general path must take.
    // With figures, the row's figures are added to them.
    std::size_t scorePlainRow(std::string_view text, std::size_t at, std::string& out,
                              RowResult& result, TableFigures* figures) const;

    char delimiter_;
    // Where a plain row's field ends; a quote sends the row to the reader.
    table_text::FieldEnds plainFieldEnds_;
    char rawMark_;
    bool appendOnly_ = true;
    bool listRefusals_;
    bool plainRows_;  // the shortcut is on and the layout lets it write rows
    // Every appended result is a shown score or the verdict that never needs
    // quotes, or the error (empty for a scored row).
    bool plainResults_ = false;
    // For each of the table's columns: the entry box it holds, sexColumn, or otherColumn.
    static constexpr std::uint8_t sexColumn = entryBoxCount, otherColumn = 0xFF;
    std::vector<std::uint8_t> columnRoles_;
    std::vector<std::size_t> appended_;  // result indexes in the order of their columns
    const ColumnMap& columns_;
    std::size_t headerWidth_;
    const std::optional<SheetColumns>& sheets_;
    bool figures_;
    std::optional<std::size_t> groupColumn_;
    std::vector<std::size_t> slots_;  // the result each output column holds, or noResult
    const std::vector<ResultColumn>& results_ = resultColumns();
    std::vector<bool> checkQuotes_;  // by result: whether its fields may need quotes
};

// A block scorer with what it holds on to: the column map and the layout of
// the results that its form makes.
class FormedScorer {
   public:
    // Nothing where the form's header does not name every required column;
    // with sheets, the scored rows' result sheets are kept too.
    static std::unique_ptr<FormedScorer> make(BlockForm form,
                                              std::optional<SheetColumns> sheets = {});

    FormedScorer(const FormedScorer&) = delete;
    FormedScorer& operator=(const FormedScorer&) = delete;

    const BlockForm& form() const { return form_; }
    const ResultLayout& layout() const { return layout_; }
    const BlockScorer& scorer() const { return scorer_; }

   private:
    FormedScorer(BlockForm form, ColumnMap columns, std::optional<SheetColumns> sheets);

    BlockForm form_;
    ColumnMap columns_;
    ResultLayout layout_;
    std::optional<SheetColumns> sheets_;
    BlockScorer scorer_;  // holds references to the members above
};

}  // namespace quorvel::batch
