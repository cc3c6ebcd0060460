#pragma once

// The steps of reading each kind of workbook, behind WorkbookReading.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workbook_reading.h"

namespace quorvel::batch {

class WorkbookReading::Steps {
   public:
    virtual ~Steps() = default;
    virtual std::optional<std::string> nextPart() const = 0;
    virtual XmlHandler& handler() = 0;
    // Whether the next part is the one that holds the sheet's rows.
    virtual bool sheetPartNext() const = 0;
    // After a part: the problem that stops the reading, or nothing.
    virtual std::string partRead(bool found) = 0;

    std::string sheetName;             // the sheet read
    std::vector<std::string> sheets;   // every sheet's name, in the book's order
    std::vector<std::string> visible;  // those not hidden
};

std::unique_ptr<WorkbookReading::Steps> xlsxSteps(std::string wantedSheet, RowSink& rows);
std::unique_ptr<WorkbookReading::Steps> odsSteps(std::string wantedSheet, RowSink& rows);

// The message for a sheet that the book does not have.
std::string missingSheet(const std::string& wanted, const std::vector<std::string>& sheets);

// A part the book should have and lacks.
std::string missingPart(const std::string& path);

// A sheet with cells past its last row or column (sheetRowLimit,
// sheetColumnLimit), which other programs would drop.
std::string pastTheSheet(std::string_view sheet, bool rows);

// Appends a piece of a cell's text, unless the cell would hold more than
// cellTextLimit: then sets problem, naming the cell, and returns false.
bool appendCellText(std::string& value, std::string_view text, std::string_view sheet,
                    std::size_t column, std::size_t row, std::string& problem);

// A count in an attribute (a repeat): from 1 to limit, else nothing.
std::optional<std::size_t> countAttribute(std::string_view text, std::size_t limit);

}  // namespace quorvel::batch
