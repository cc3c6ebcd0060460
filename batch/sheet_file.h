#pragma once

#include <memory>
#include <string>

#include "score_table.h"

namespace quorvel::batch {

// The result sheets of a run, written into one file. A failure stops the
// sheets, not the table: it is kept and reported once, at the end.
class SheetFile : public SheetSink {
   public:
    // Writes the file; false, with problem() set, if any sheet was lost.
    virtual bool finish() = 0;
    virtual int sheets() const = 0;
    virtual const std::string& problem() const = 0;
};

// The PDF writer lives in a module of its own, loaded only for --sheets: the
// toolkit it draws with costs every other run its start-up and memory.
// Opens path for the sheets; a failure to load the module or to open the
// file comes back as the returned file's problem().
std::unique_ptr<SheetFile> openPdfSheets(const std::string& path);

// The module's one entry point.
extern "C" using OpenSheetFile = SheetFile * (const char* path);
inline constexpr const char* openSheetFileSymbol = "quorvelOpenPdfSheets";

}  // namespace quorvel::batch
