#pragma once

// Scoring a workbook's sheet into the book itself: the same book, its sheet
// given the results.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "error_output.h"
#include "part_cuts.h"
#include "score_options.h"
#include "workbook_reading.h"
#include "workbook_signature.h"
#include "xml_events.h"

namespace quorvel::batch {

// A workbook's archive as its reader sees it: what the front end opened,
// with the inflating and parsing it does its own way.
class WorkbookArchive {
   public:
    virtual ~WorkbookArchive() = default;
    virtual std::vector<std::string> entries() = 0;
    // Parses the entry at path into handler; false when the archive has no
    // such entry. A failure (the entry cannot be inflated, is not XML, or
    // inflates past the limits) is a problem() of its own. With copy, the
    // entry's bytes go there too, each piece once the parser has had it (a
    // copy that fails stops the parsing, its error the problem).
    virtual bool parse(const std::string& path, XmlHandler& handler, ByteSink* copy = nullptr) = 0;
    // As parse, where the entry may be cut there into pieces parsed apart
    // (on several threads, say): the same events, in the same order, and the
    // same problems. An archive without threads parses it whole.
    virtual bool parseInPieces(const std::string& path, XmlHandler& handler, ByteSink* copy,
                               const std::vector<PartCut>& cuts) {
        static_cast<void>(cuts);
        return parse(path, handler, copy);
    }
    // The entry's bytes alone, inflated, into sink; as parse, without parsing.
    virtual bool read(const std::string& path, ByteSink& sink) = 0;
    const std::string& problem() const { return problem_; }

   protected:
    std::string problem_;
};

// Where a scored book goes: its sheet's part as it is written, then the
// archive: every entry of the book read, in its order, copied as it stands,
// but the sheet's part, whose bytes went to sheetPart(). write() returns
// the problem, or "".
class WorkbookOutput {
   public:
    virtual ~WorkbookOutput() = default;
    virtual ByteSink& sheetPart() = 0;
    virtual std::string write(const std::vector<std::string>& entries,
                              const std::string& sheetPath) = 0;
};

// The most an entry of that compressed size may inflate to: 200 times its
// size and a megabyte, but never less than 64 MiB, at most 4 GiB. Past it
// (or past its declared size), it is refused as a deflate bomb.
unsigned long long inflatedLimit(unsigned long long compressedSize);
std::string inflatedTooFar(const std::string& path);
std::string malformedXml(const std::string& path, const std::string& detail);

// A book scored a pass over a part at a time, for a front end that hands
// each part's bytes over as it inflates them (scoreWorkbook reads them from
// an archive): next() names the pass to make, whose bytes go to its sink;
// passRead() says how it went. Once next() has no pass left the book is
// scored (or refused) and written to output, and status() is the run's.
class WorkbookScoring {
   public:
    // entries: the archive's, in order; archiveProblem: why it could not be
    // opened, or "". The arguments as scoreWorkbook's.
    WorkbookScoring(std::vector<std::string> entries, const std::string& archiveProblem,
                    WorkbookOutput& output, ErrorOutput& err, std::string name, std::string sheet,
                    const ScoreOptions& options);
    ~WorkbookScoring();

    // A part's bytes read into copy, or parsed into handler (each piece to
    // copy too, when there is one, once the parser has had it).
    struct Pass {
        std::string path;
        XmlHandler* handler = nullptr;  // nothing: the bytes are only read
        ByteSink* copy = nullptr;
        // Where the part may be cut to be parsed in pieces, if anywhere.
        const std::vector<PartCut>* cuts = nullptr;
    };
    std::optional<Pass> next();
    // After a pass: found, the archive has the part; problem, why it could
    // not be read or parsed to its end, or "".
    void passRead(bool found, const std::string& problem);
    int status() const { return status_; }

   private:
    void finish();
    void refuse(std::string_view where, std::string_view message);

    struct Book;
    class EditingBeside;
    std::unique_ptr<Book> book_;
    std::unique_ptr<EditingBeside> beside_;  // gone before the editor it edits with
    std::vector<std::string> entries_;
    WorkbookOutput& output_;
    ErrorOutput& err_;
    std::string name_;
    const ScoreOptions& options_;
    std::string sheetPath_;
    bool measured_ = false;  // the sheet's part measured, its parsing next
    bool done_ = false;
    int status_ = exitFormatError;
};

// Reads the chosen sheet (options' sheet, or the first visible) of the book
// in archive, scores its rows as scoreTable scores a table's, and writes the
// book to output with that sheet's rows given their results, every other
// part and every other cell as they were. Problems go to err as one line
// that names the book (name), the sheet and the row or cell. Returns the exit status, as
// scoreTable's.
int scoreWorkbook(WorkbookArchive& archive, WorkbookOutput& output, ErrorOutput& err,
                  const std::string& name, const std::string& sheet, const ScoreOptions& options);

}  // namespace quorvel::batch
