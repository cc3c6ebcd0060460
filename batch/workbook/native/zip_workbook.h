#pragma once

// Workbooks opened and written as ZIP archives, with libzip.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deflated_part.h"
#include "score_workbook.h"

namespace quorvel::batch {

// A workbook file read with libzip, its parts parsed with expat as they
// inflate, so that no part is held whole in memory.
class ZipWorkbook : public WorkbookArchive {
   public:
    // Takes fd (a seekable file) and closes it. With readAhead, each part
    // is inflated on a thread of its own as it is parsed; with parsingJobs
    // (two or more), a part given cuts is parsed in pieces on that many.
    ZipWorkbook(int fd, bool readAhead, unsigned parsingJobs = 0);
    ~ZipWorkbook() override;
    std::vector<std::string> entries() override;
    bool parse(const std::string& path, XmlHandler& handler, ByteSink* copy) override;
    bool parseInPieces(const std::string& path, XmlHandler& handler, ByteSink* copy,
                       const std::vector<PartCut>& cuts) override;
    bool read(const std::string& path, ByteSink& sink) override;

   private:
    // As parse, the handler and the copy told only what comes from that byte on.
    bool parseFrom(const std::string& path, XmlHandler& handler, ByteSink* copy,
                   std::uint64_t from);
    friend class ZipWorkbookOutput;
    // Hands each piece of the inflated entry to take, until it returns false.
    template <typename Take>
    bool inflate(const std::string& path, Take take);
    struct Archive;
    std::unique_ptr<Archive> archive_;
    bool readAhead_;
    unsigned parsingJobs_;
};

// A new book of those parts, in that order, written with libzip into fd (a
// seekable file of the caller's): every part deflated but the one named
// stored (an .ods's mimetype). "" when written, else the one line why not.
std::string writeNewBook(int fd, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& parts,
                         const std::string& stored);

// A scored book written with libzip into fd, a seekable file that the
// caller owns and puts in place; name is the output's in messages. The
// sheet's part is deflated as it is written, on up to jobs threads, and
// kept in a temporary file meanwhile; every other entry is copied from the
// book read (source) as it is stored there.
class ZipWorkbookOutput : public WorkbookOutput {
   public:
    ZipWorkbookOutput(int fd, std::string name, ZipWorkbook& source, unsigned jobs);
    ~ZipWorkbookOutput() override;
    ByteSink& sheetPart() override;
    std::string write(const std::vector<std::string>& entries,
                      const std::string& sheetPath) override;

   private:
    int fd_;
    ZipWorkbook& source_;
    std::string name_;
    std::unique_ptr<DeflatedPart> sheet_;
};

}  // namespace quorvel::batch
