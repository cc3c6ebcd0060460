#pragma once

// A sheet's rows as its readers hand them on: runs of equal cells.

#include <cstddef>
#include <string_view>
#include <vector>

#include "workbook_cells.h"

namespace quorvel::batch {

// A stretch of equal cells in a row: .ods writes one cell for several
// alike, and no reader expands them beyond what it must.
struct CellRun {
    std::size_t column = 0;  // the first, from 0
    std::size_t repeat = 1;
    Cell cell;
};

// A row of a sheet, or several alike: its cells in column order.
struct SheetRow {
    std::size_t number = 1;  // from 1
    std::size_t repeat = 1;
    std::vector<CellRun> cells;

    bool empty() const {
        for (const CellRun& run : cells) {
            if (run.cell.kind != CellKind::Empty) return false;
        }
        return true;
    }
};

// Where a workbook's reader hands the rows of the sheet it reads.
class RowSink {
   public:
    virtual ~RowSink() = default;
    // position: which of its part's sheets it is (an .ods content holds
    // them all), from 0.
    virtual void beginSheet(std::string_view name, std::size_t position) = 0;
    // False when the rows should stop (the sink says why).
    virtual bool row(const SheetRow& row) = 0;
};

}  // namespace quorvel::batch
