#pragma once

#include <memory>
#include <string>

#include "score_workbook.h"

namespace quorvel::batch {

// A workbook file read with libzip, its parts parsed with expat as they
// inflate, so that no part is held whole in memory.
class ZipWorkbook : public WorkbookArchive {
   public:
    // Takes fd (a seekable file) and closes it.
    explicit ZipWorkbook(int fd);
    ~ZipWorkbook() override;
    std::vector<std::string> entries() override;
    bool parse(const std::string& path, XmlHandler& handler) override;

   private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

// A scored book written with libzip: to path (libzip writes it beside and
// puts it in place when whole), its sheet's part kept in a temporary file
// meanwhile.
class ZipWorkbookOutput : public WorkbookOutput {
   public:
    explicit ZipWorkbookOutput(std::string path);
    ~ZipWorkbookOutput() override;
    ByteSink& sheetPart() override;
    std::string write(const std::vector<ArchivePart>& parts) override;

   private:
    struct TemporaryFile;
    std::string path_;
    std::unique_ptr<TemporaryFile> sheet_;
};

}  // namespace quorvel::batch
