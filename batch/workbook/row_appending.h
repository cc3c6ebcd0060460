#pragma once

// A row added to a book's sheet after its last row, every other byte of the
// sheet's part kept: for the journal kept as a book.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook_cells.h"
#include "workbook_reading.h"

namespace quorvel::batch {

// A cell of the added row: its column (from 0) and what it holds (a number
// as a plain decimal with '.', or a text; empty cells are left out).
struct AddedCell {
    std::size_t column = 0;
    Cell cell;
};

// The part that holds the sheet (an .xlsx sheet, an .ods content and that
// of its tables, from 0) with a row of those cells as row lastRow + 1, where
// the sheet has nothing after its row lastRow: before the next row element
// (an .ods run of empty rows gives up one row to it), else after the last.
// An .xlsx dimension grows to cover it. Nothing, with problem set, where no
// such place is plain (the next row holds something, the table is not there).
std::optional<std::string> withRowAdded(WorkbookKind kind, std::string_view part, std::size_t table,
                                        std::size_t lastRow, const std::vector<AddedCell>& cells,
                                        std::string& problem);

}  // namespace quorvel::batch
