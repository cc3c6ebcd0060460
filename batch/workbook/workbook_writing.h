#pragma once

// Writing the scored book: the kinds' writers and the parts they make.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "sheet_rows.h"
#include "workbook_reading.h"

namespace quorvel::batch {

// One part of the archive a written book goes into, in archive order.
struct ArchivePart {
    std::string path;
    std::string bytes;
    bool stored = false;  // kept as it is, uncompressed (an .ods's mimetype)
    bool sheet = false;   // the big part: its bytes went to the sheet sink instead
};

// Writes a book of one sheet, of the kind it was read as: the sheet's rows
// as they come, into the part that holds them, which goes to a sink so that
// no sheet needs to be held in memory; the rest of the parts at the end.
class WorkbookWriter {
   public:
    virtual ~WorkbookWriter() = default;
    virtual void beginSheet(std::string_view name) = 0;
    // Rows in order, their cells in column order.
    virtual void row(const SheetRow& row) = 0;
    // Ends the sheet's part; false when its sink failed.
    virtual bool endSheet() = 0;
    // Every part of the book, in order.
    virtual std::vector<ArchivePart> parts() const = 0;
    const std::string& failure() const { return failure_; }

   protected:
    std::string failure_;
};

std::unique_ptr<WorkbookWriter> workbookWriter(WorkbookKind kind, ByteSink& sheetPart);

// Text in XML, escaped; where it needs them, CR and tabs as references too.
void appendXmlText(std::string& out, std::string_view text, bool attribute);

}  // namespace quorvel::batch
