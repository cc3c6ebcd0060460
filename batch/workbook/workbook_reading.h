#pragma once

// Reading a workbook's sheet: the kinds, the steps and their events.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet_rows.h"
#include "workbook_signature.h"
#include "xml_events.h"

namespace quorvel::batch {

enum class WorkbookKind { Xlsx, Ods };

// The kind of workbook an archive holds, from the names of its entries;
// nothing for an archive that is neither.
std::optional<WorkbookKind> workbookKind(const std::vector<std::string>& entries);

// The most text a book's shared strings may hold in all, and one cell.
inline constexpr std::size_t sharedTextLimit = std::size_t(64) << 20;
inline constexpr std::size_t cellTextLimit = std::size_t(1) << 20;

// Reads a workbook's sheet part by part, whoever inflates and parses the
// parts: it names the next part it needs, takes that part's XML events, and
// hands the rows of the chosen sheet (the first, or the one named) to rows
// as they come. The command line streams each part through its parser; the
// page hands over each part's events.
class WorkbookReading {
   public:
    WorkbookReading(WorkbookKind kind, std::string wantedSheet, RowSink& rows);
    ~WorkbookReading();

    // The archive path of the next part to read, or nothing when all is read.
    std::optional<std::string> nextPart() const;
    // Where that part's events go.
    XmlHandler& handler();
    // Whether that part is the one that holds the sheet's rows (an .xlsx
    // sheet, an .ods content): the part the scored book has edited.
    bool sheetPartNext() const;
    // The part was read to its end (found: it was in the archive at all).
    // False when the book cannot be read on: problem() says why.
    bool partRead(bool found);

    const std::string& problem() const { return problem_; }
    // Once read: the sheet's name, and the names of the other sheets.
    const std::string& sheetName() const;
    std::vector<std::string> otherSheets() const;
    // The sheets not hidden, in order, as far as they are read.
    const std::vector<std::string>& visibleSheets() const;

    class Steps;

   private:
    std::unique_ptr<Steps> steps_;
    std::string problem_;
};

}  // namespace quorvel::batch
