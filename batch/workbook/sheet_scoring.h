#pragma once

// The sheet scorer: a book's rows scored and handed to the writer.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "header_search.h"
#include "result_columns.h"
#include "row_scoring.h"
#include "score_options.h"
#include "sheet_columns.h"
#include "sheet_editing.h"
#include "sheet_rows.h"

namespace quorvel::batch {

// Scores a sheet's rows as they are read and tells the editor what becomes
// of each: the header found by the rules of a table's header (the first of
// the first ten rows with something in them that names every required
// column), the rows before it and the empty ones kept as they are, and
// every row after it given its results as number cells (the verdict and the
// message as text) in the columns named as results, or else after the last
// column the sheet uses.
class SheetScorer : public RowSink {
   public:
    SheetScorer(SheetEditor& editor, const ScoreOptions& options);

    void beginSheet(std::string_view name, std::size_t position) override;
    bool row(const SheetRow& row) override;

    // After the last row: the problem with the sheet as a whole (no header,
    // say) as «where: message», or nothing.
    std::optional<std::pair<std::string, std::string>> finish();

    bool allScored() const { return refused_ == 0; }
    // Where the table stands: its header's names, its last row with
    // anything in it, which of the part's tables it is.
    const std::vector<std::string>& header() const { return header_; }
    std::size_t lastRow() const { return lastRow_; }
    std::size_t table() const { return table_; }
    bool headerFound() const { return columns_.has_value(); }
    std::size_t scored() const { return scored_; }
    std::size_t refused() const { return refused_; }

   private:
    std::vector<std::string> fieldsOf(const SheetRow& row, std::size_t width) const;
    // The row's fields as a table's line would give them, width of them.
    static void fillFields(const SheetRow& row, std::size_t width,
                           std::vector<std::string>& fields);
    bool lookForHeader(const SheetRow& row);
    RowCopy scored(const SheetRow& row, std::size_t number);
    bool uncomputedEntry(const SheetRow& row, std::size_t number);
    void report(bool last);
    std::string where(std::size_t row) const;

    SheetEditor& editor_;
    const ScoreOptions& options_;
    std::string sheet_;
    std::optional<ColumnMap> columns_;
    std::size_t width_ = 0;
    ResultLayout layout_;
    HeaderSearch search_{"непустых строках листа"};
    std::optional<std::pair<std::string, std::string>> problem_;
    RowResult result_;
    std::size_t scored_ = 0, refused_ = 0, reportedScored_ = 0;
    std::vector<std::pair<std::size_t, std::string>> refusals_;
    // With result sheets: the columns of their codes and days, if named,
    // and the person at hand.
    SheetColumns sheetColumns_;
    ScoredEntries subject_;
    std::vector<std::string> header_;
    std::size_t lastRow_ = 0, table_ = 0;
    std::vector<std::string> fields_;  // the row being scored
    std::vector<std::string_view> views_;
};

}  // namespace quorvel::batch
