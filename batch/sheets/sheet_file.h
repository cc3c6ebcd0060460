#pragma once

// The result sheets of a run in one file, and the module that writes them.

#include <functional>
#include <memory>
#include <string>

namespace quorvel::batch {

// The result sheets of a run, written into one file. A failure stops the
// sheets, not the table: it is kept and reported once, at the end.
class SheetFile {
   public:
    virtual ~SheetFile() = default;
    // Adds a sheet, as the SVG document `sheet` makes: on another thread,
    // it may be, so that the sheets are drawn as well as painted on the jobs.
    virtual void add(std::function<std::string()> sheet) = 0;
    // Writes the file; false, with problem() set, if any sheet was lost.
    virtual bool finish() = 0;
    virtual int sheets() const = 0;
    virtual const std::string& problem() const = 0;
};

// The PDF writer lives in a module of its own, loaded only for --sheets: the
// toolkit it draws with costs every other run its start-up and memory.
// Writes the sheets to fd, which the caller owns and puts in place, painting
// them on up to `jobs` threads; a failure to load the module comes back as
// the returned file's problem().
std::unique_ptr<SheetFile> openPdfSheets(int fd, unsigned jobs);

// The module's one entry point.
extern "C" using OpenSheetFile = SheetFile * (int fd, unsigned jobs);
inline constexpr const char* openSheetFileSymbol = "quorvelOpenPdfSheets";

}  // namespace quorvel::batch
