// A workbook scored: its sheet read, scored, and written back into the book.

#include "score_workbook.h"

#include <algorithm>

#include "book_jobs.h"
#include "out_of_memory.h"
#include "pieces_in_flight.h"
#include "sheet_scoring.h"

namespace quorvel::batch {

unsigned long long inflatedLimit(unsigned long long compressedSize) {
    // A long note of one repeated letter shrinks 200-fold too: the ratio
    // refuses nothing that inflates to 64 MiB or less.
    return std::min(4ULL << 30, std::max(64ULL << 20, 200 * compressedSize + (1ULL << 20)));
}

std::string inflatedTooFar(const std::string& path) {
    return "часть книги " + path +
           " распаковывается во много раз больше своего размера; такой файл не читается";
}

std::string malformedXml(const std::string& path, const std::string& detail) {
    return "книга повреждена: в части " + path + " ошибка XML" +
           (detail.empty() ? "" : " (" + detail + ")");
}

namespace {

// Sheet names as messages give them: "Группа", "Заметки".
std::string quotedNames(const std::vector<std::string>& names) {
    std::string quoted;
    for (const std::string& name : names) quoted += (quoted.empty() ? "\"" : ", \"") + name + "\"";
    return quoted;
}

}  // namespace

// The sheet's editing on a lane of its own beside the reading: each piece
// handed over with what came before it, the editor taking them in turn.
// The reading learns of a piece the editor could not take a few pieces on;
// caughtUp() waits for them all.
class WorkbookScoring::EditingBeside : public ByteSink {
   public:
    EditingBeside(SheetEditor& editor, std::unique_ptr<JobPool> lane)
        : editor_(editor), pieces_(std::move(lane)) {}

    bool write(std::string_view bytes) override {
        if (failed_ || (pieces_.full() && !takeDone())) return false;
        Slot& slot = pieces_.next();
        slot.handover = editor_.handover(bytes);
        pieces_.hand([this, &slot] {
            // Its memory running out is the reading's to report.
            unlessOutOfMemory([&] { slot.taken = editor_.take(std::move(slot.handover)); },
                              [&] { slot.ranOut = true; });
        });
        return true;
    }

    // Every piece handed over taken in (or passed over, after one that was
    // not): false where one was not.
    bool caughtUp() {
        while (pieces_.any()) takeDone();
        return !failed_;
    }

   private:
    struct Slot {
        SheetEditor::Handover handover;
        bool taken = false, ranOut = false;
    };

    bool takeDone() {
        const Slot& slot = pieces_.takeOldest();
        if (slot.ranOut) memoryRanOutElsewhere();
        if (!slot.taken && !failed_) {
            failed_ = true;
            error_ = editor_.takenError();
        }
        return !failed_;
    }

    SheetEditor& editor_;
    PiecesInFlight<Slot> pieces_;
    bool failed_ = false;
};

struct WorkbookScoring::Book {
    Book(WorkbookKind kind, WorkbookOutput& output, std::string sheet, const ScoreOptions& options)
        : editor(kind, output.sheetPart(), startJobPool(bookJobs(options.jobs).parsing + 1),
                 startJobPool(bookJobs(options.jobs).writing + 1)),
          scorer(editor, options),
          reading(kind, std::move(sheet), scorer) {}
    SheetEditor editor;
    SheetScorer scorer;
    WorkbookReading reading;
};

WorkbookScoring::WorkbookScoring(std::vector<std::string> entries,
                                 const std::string& archiveProblem, WorkbookOutput& output,
                                 ErrorOutput& err, std::string name, std::string sheet,
                                 const ScoreOptions& options)
    : entries_(std::move(entries)),
      output_(output),
      err_(err),
      name_(std::move(name)),
      options_(options) {
    const std::optional<WorkbookKind> kind = workbookKind(entries_);
    if (!archiveProblem.empty() || !kind) {
        refuse(name_, archiveProblem.empty() ? notAWorkbook : archiveProblem);
        return;
    }
    book_ = std::make_unique<Book>(*kind, output, std::move(sheet), options);
    // The sheet edited on a lane of its own, beside the reading and (the
    // archive's) inflating.
    if (bookJobs(options.jobs).editingLane) {
        if (std::unique_ptr<JobPool> lane = startJobLane())
            beside_ = std::make_unique<EditingBeside>(book_->editor, std::move(lane));
    }
}

WorkbookScoring::~WorkbookScoring() = default;

void WorkbookScoring::refuse(std::string_view where, std::string_view message) {
    status_ = refuseRun(err_, where, message);
    done_ = true;
}

std::optional<WorkbookScoring::Pass> WorkbookScoring::next() {
    if (done_) return std::nullopt;
    WorkbookReading& reading = book_->reading;
    const std::optional<std::string> part = reading.nextPart();
    if (!part) {
        finish();
        return std::nullopt;
    }
    if (!reading.sheetPartNext()) return Pass{*part, &reading.handler(), nullptr};
    // Its columns measured first: the results go after the last used.
    sheetPath_ = *part;
    if (!measured_) return Pass{*part, nullptr, &book_->editor.measuring()};
    ByteSink& editing = book_->editor.editing();  // which ends the measuring
    return Pass{*part, &reading.handler(), beside_ ? beside_.get() : &editing,
                &book_->editor.cuts()};
}

void WorkbookScoring::passRead(bool found, const std::string& problem) {
    if (done_) return;
    WorkbookReading& reading = book_->reading;
    // A piece the editing could not take stops the reading there, read on
    // as it was beside it: what came after it counts for nothing.
    const bool editingStopped =
        beside_ && measured_ && reading.sheetPartNext() && !beside_->caughtUp();
    const std::string& why = editingStopped ? beside_->error() : problem;
    if (!why.empty()) return refuse(name_, why);
    if (reading.sheetPartNext() && !measured_) {
        const std::string& malformed = book_->editor.measuring().error();
        if (!malformed.empty()) return refuse(name_, malformedXml(sheetPath_, malformed));
        measured_ = true;
        // A sheet's part the book lacks is not parsed either.
        if (found) return;
    }
    if (!reading.partRead(found)) finish();
}

void WorkbookScoring::finish() {
    done_ = true;
    WorkbookReading& reading = book_->reading;
    SheetScorer& scorer = book_->scorer;
    if (options_.report) options_.report->bookSheets(reading.visibleSheets());
    if (!reading.problem().empty()) return refuse(name_, reading.problem());
    if (const auto problem = scorer.finish()) {
        // A book whose first sheet is a cover or instructions: the message
        // names the sheets that may hold the table.
        const std::vector<std::string> others = reading.otherSheets();
        std::string message = problem->second;
        if (!scorer.headerFound() && !others.empty())
            message += "; другие листы книги: " + quotedNames(others) + options_.chooseSheet;
        return refuse(name_ + ": " + problem->first, message);
    }
    if (!book_->editor.finish()) return refuse(name_, book_->editor.failure());
    if (options_.report)
        options_.report->bookTable({sheetPath_, scorer.table(), scorer.header(), scorer.lastRow()});
    if (const std::string problem = output_.write(entries_, sheetPath_); !problem.empty())
        return refuse(name_, problem);
    status_ = scorer.allScored() ? exitScored : exitSomeRefused;
}

namespace {

int scoreBook(WorkbookArchive& archive, WorkbookOutput& output, ErrorOutput& err,
              const std::string& name, const std::string& sheet, const ScoreOptions& options) {
    WorkbookScoring scoring(archive.entries(), archive.problem(), output, err, name, sheet,
                            options);
    while (const std::optional<WorkbookScoring::Pass> pass = scoring.next()) {
        const bool found = !pass->handler ? archive.read(pass->path, *pass->copy)
                           : pass->cuts   ? archive.parseInPieces(pass->path, *pass->handler,
                                                                  pass->copy, *pass->cuts)
                                          : archive.parse(pass->path, *pass->handler, pass->copy);
        scoring.passRead(found, archive.problem());
    }
    return scoring.status();
}

}  // namespace

int scoreWorkbook(WorkbookArchive& archive, WorkbookOutput& output, ErrorOutput& err,
                  const std::string& name, const std::string& sheet, const ScoreOptions& options) {
    return unlessOutOfMemory(
        [&] { return scoreBook(archive, output, err, name, sheet, options); },
        [&] { return refuseRun(err, name, "недостаточно памяти; книга не записана"); });
}

}  // namespace quorvel::batch
