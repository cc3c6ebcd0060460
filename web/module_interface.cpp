// The WebAssembly module's interface to the page: the outcome of "Ввод"
// computed by the very core that the desktop window runs.
//
// The page writes its request into the buffer that quorvel_buffer returns:
// nineteen fields, each a 4-byte little-endian length followed by that many
// bytes of UTF-8: the sex ("M" or "F"), the decimal mark, then the seventeen
// entry texts in the window's order. quorvel_enter takes the request's
// length in bytes and answers with fields
// separated by NUL bytes, as long as quorvel_answer_length says:
//   "message", the message, the box that takes the focus; or
//   "results", then seven pairs of a box name and its new text.
// quorvel_sheet takes fields as "Ввод"'s do: the day the sheet is made,
// the code, the day of the examination (dd.mm.yyyy), the form, the
// psychologist, "1" for the interpretation texts; it answers with the result
// sheet of the last scored request, as SVG text, or with nothing when no
// request has been scored; quorvel_sheet_pages then says how many pages that
// sheet has, quorvel_sheet_earlier how many earlier examinations from the
// open journal it shows, and quorvel_sheet_problem (answered) why the code's
// history could not be told, if it could not.
//
// quorvel_journal_open takes fields: the journal's name and its bytes; it
// keeps the journal for the sheets' history and answers 0 with the journal's
// examinations (for each its code, its day, "M" or "F" and the seventeen
// entries, each field ended by a NUL), or 1 with the one line why the
// journal cannot be read. quorvel_journal_add takes fields: the journal's
// name, its bytes now (none for a new journal), the code, the day, the form
// and the psychologist; it answers 0 with the journal's bytes with the last
// scored request's row at their end, or 1 with the one line why not; for a
// new journal named as a book (.xlsx, .ods), 4 with the new book's entries,
// in order, each as two fields as a request's are: its name, its bytes.
// quorvel_journal_open_book and quorvel_journal_add_book do the same for a
// journal kept as a book: their fields are those of quorvel_journal_open
// (without the bytes) or of quorvel_journal_add (without the bytes), then
// why the archive could not be read (or "") and the name of every entry.
// The module reads each part it needs a piece at a time through the import
// part_bytes(path, length, offset, buffer, size): up to size of the part's
// inflated bytes from offset into buffer, their count (0 at its end), or -1
// for no such part, -2 for one that inflates too far, -3 for an encrypted
// one, -5 for one that cannot be inflated, -7 for one the page has not
// inflated yet: then the call answers 3 with the part's path, and the page
// calls again once the part is inflated. Adding answers the one part that
// changes as two fields (its name, its bytes); every other entry of the book
// stays as it is stored.
//
// quorvel_score_table scores a whole table as quorvel-score does, for the
// page's worker: it takes the length of its request (fields as "Ввод"'s
// do: the table's file name, the column of the report's groups or "", the
// day the report is made), whether raw values are wanted and whether the
// group report is (then quorvel_report answers it: the report's SVG, or
// the one line why it was not made, as quorvel_report_made says); it reads the file through the
// import read_input(buffer, size) (the bytes read, 0 at its end, -1 when it
// cannot be read), hands the scored table to write_output(bytes, size) as
// it goes, tells rows_scored(count) and row_refused(line, message, length)
// after each stretch of rows, and returns quorvel-score's exit status,
// answering with what quorvel-score would print on its error output. A
// call that stops on a fault (the module traps) leaves quorvel_memory_ran_out
// saying whether an allocation failed, and quorvel_first_line_unsent the
// table's first line whose rows write_output was not given.
//
// quorvel_score_workbook scores a workbook as quorvel-score does, for the
// page, which has read the archive's directory and inflates the parts as
// the module asks for them. The request in the buffer holds fields as
// "Ввод"'s do: the file's name, the sheet wanted (or ""), why the archive
// could not be read (or ""), the report's group column and day (as
// quorvel_score_table's), then the name of every entry; raw and report as
// quorvel_score_table's. It answers 3 with the path of a part it needs:
// the page hands that part's inflated bytes over a piece at a time, each
// written into the buffer, with quorvel_book_piece(size) (0: no more of
// this part is wanted), then says with quorvel_book_part_read(code) that
// the part is read, or why not; which answers as quorvel_score_workbook
// does. The sheet's part may be asked for twice. The sheet's part as edited
// goes to write_output as it is written; then book_part(path, length,
// sheet) names every entry of the written book in order: the sheet's
// (sheet 1) has the bytes written, every other is copied from the book as
// it is stored there. Once no part is needed the module answers the exit
// status, with what quorvel-score would print.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "block_transfer.h"
#include "byte_stream.h"
#include "commands.h"
#include "journal_books.h"
#include "journal_reading.h"
#include "journal_rows.h"
#include "journal_scoring.h"
#include "report_rows.h"
#include "result_sheet.h"
#include "score_table.h"
#include "score_workbook.h"
#include "table_run.h"
#include "xml_events.h"
#include "xml_markup_parser.h"

namespace {

std::string request;
std::string answer;
std::string lastBookSheets;  // the last book's visible sheets, each ended by a NUL
std::string wantedPart;      // a part the page has yet to inflate
constexpr std::ptrdiff_t notInflatedYet = -7;
std::optional<quorvel::ScoredEntries> lastScored;
std::optional<quorvel::batch::Journal>
    openJournal;               // the one the page chose, for the sheets' history
std::size_t sheetEarlier = 0;  // earlier examinations on the last sheet
std::string sheetProblem;      // why the last sheet's history was left out

constexpr std::size_t requestFields = 2 + quorvel::entryBoxCount;

// Reads the next length-prefixed field; false if the request ends early.
bool nextField(std::string_view& rest, std::string_view& field) {
    if (rest.size() < 4) return false;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(rest[i]);
    rest.remove_prefix(4);
    if (rest.size() < length) return false;
    field = rest.substr(0, length);
    rest.remove_prefix(length);
    return true;
}

void add(std::string_view field) {
    answer.append(field);
    answer.push_back('\0');
}

}  // namespace

#define QUORVEL_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// Built without exceptions, the module cannot unwind from an allocation that
// fails: it stops there (a trap), having first said why, so that the page
// can tell memory running out from any other fault.
namespace {
bool memoryRanOut = false;
}  // namespace

void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size > 0 ? size : 1)) return memory;
    memoryRanOut = true;
    __builtin_trap();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

QUORVEL_EXPORT(quorvel_memory_ran_out) int quorvelMemoryRanOut() {
    return memoryRanOut ? 1 : 0;
}
#define QUORVEL_IMPORT(name) \
    extern "C" __attribute__((import_module("quorvel"), import_name(#name)))

QUORVEL_IMPORT(read_input) std::ptrdiff_t quorvelReadInput(char* buffer, std::size_t size);
QUORVEL_IMPORT(write_output) void quorvelWriteOutput(const char* bytes, std::size_t size);
QUORVEL_IMPORT(rows_scored) void quorvelRowsScored(std::size_t count);
QUORVEL_IMPORT(row_refused)
void quorvelRowRefused(std::size_t line, const char* message, std::size_t length);
QUORVEL_IMPORT(part_bytes)
std::ptrdiff_t quorvelPartBytes(const char* path, std::size_t length, double offset, char* buffer,
                                std::size_t size);
QUORVEL_IMPORT(book_part) void quorvelBookPart(const char* path, std::size_t length, int sheet);

namespace {

// The page's file, read and written through the imports.
class PageSource : public quorvel::batch::ByteSource {
   public:
    std::ptrdiff_t read(char* buffer, std::size_t size) override {
        const std::ptrdiff_t got = quorvelReadInput(buffer, size);
        if (got < 0) error_ = "файл не читается";
        return got;
    }
};

// The first line of the table being scored whose rows the page has not all
// been given: what the page names when the module stops on a fault.
std::size_t firstLineUnsent = 1;

class PageSink : public quorvel::batch::ByteSink {
   public:
    bool write(std::string_view bytes) override {
        quorvelWriteOutput(bytes.data(), bytes.size());
        return true;
    }
    void sentBefore(std::size_t line) override { firstLineUnsent = line; }
};

class PageReport : public quorvel::batch::RowReport {
   public:
    void rows(std::size_t scored,
              const std::vector<std::pair<std::size_t, std::string>>& refused) override {
        quorvelRowsScored(scored);
        for (const auto& [line, message] : refused)
            quorvelRowRefused(line, message.data(), message.size());
    }
    void bookSheets(const std::vector<std::string>& visible) override {
        lastBookSheets.clear();
        for (const std::string& name : visible) lastBookSheets.append(name).push_back('\0');
    }
};

// A part's bytes parsed here as the page hands them over, each piece then
// handed to the copy, if there is one.
class PartParsing : public quorvel::batch::ByteSink {
   public:
    PartParsing(quorvel::batch::XmlHandler& handler, quorvel::batch::ByteSink* copy)
        : parser_(handler), handler_(handler), copy_(copy) {}
    bool write(std::string_view bytes) override {
        if (!parser_.feed(bytes, false)) return false;
        if (copy_ && !copy_->write(bytes)) {
            error_ = copy_->error();
            return false;
        }
        return true;
    }
    // After the part's last piece, or the first one refused: why the part
    // was not read to its end, or "".
    std::string end(const std::string& path) {
        if (!error_.empty()) return error_;
        if (!handler_.wantsNoMore()) parser_.feed({}, true);
        if (!parser_.error().empty()) return quorvel::batch::malformedXml(path, parser_.error());
        return {};
    }

   private:
    quorvel::batch::XmlMarkupParser parser_;
    quorvel::batch::XmlHandler& handler_;
    quorvel::batch::ByteSink* copy_;
};

// Why the page could not give a part, as the command line says it; "" for
// a part the book does not have.
std::string partRefusal(const std::string& path, std::ptrdiff_t code) {
    using namespace quorvel::batch;
    switch (code) {
        case -2: return inflatedTooFar(path);
        case -3: return std::string(passwordProtected);
        case -5: return damagedArchive("часть " + path + " не распаковывается");
        default: return {};
    }
}

// Why the archive of those entries cannot be read: the page's reason
// (problem), or a name given twice, which libzip refuses for the command
// line; or "".
std::string archiveProblem(const std::vector<std::string>& entries, std::string_view problem) {
    if (!problem.empty()) return quorvel::batch::damagedArchive(std::string(problem));
    // (A map of the kind the relations already use: no new code in the module.)
    std::map<std::string, std::string> seen;
    for (const std::string& name : entries) {
        if (seen.find(name) != seen.end())
            return quorvel::batch::damagedArchive(quorvel::batch::repeatedPartName);
        seen[name] = std::string();
    }
    return {};
}

// The page's workbook: its entries as the page listed them, each part's
// bytes as the page inflated them, parsed here.
class PageArchive : public quorvel::batch::WorkbookArchive {
   public:
    PageArchive(std::vector<std::string> entries, std::string_view problem)
        : entries_(std::move(entries)) {
        problem_ = archiveProblem(entries_, problem);
    }
    std::vector<std::string> entries() override { return entries_; }
    bool parse(const std::string& path, quorvel::batch::XmlHandler& handler,
               quorvel::batch::ByteSink* copy) override {
        PartParsing parsing(handler, copy);
        if (!read(path, parsing)) return false;
        if (problem_.empty()) problem_ = parsing.end(path);
        return true;
    }

    bool read(const std::string& path, quorvel::batch::ByteSink& sink) override {
        std::string piece(std::size_t(256) << 10, '\0');
        for (double offset = 0;;) {
            const std::ptrdiff_t got =
                quorvelPartBytes(path.data(), path.size(), offset, piece.data(), piece.size());
            if (got == notInflatedYet) {
                // The page inflates it and runs the book again.
                wantedPart = path;
                problem_ = "часть " + path + " ещё не распакована";
                return true;
            }
            if (got < 0) {
                problem_ = partRefusal(path, got);
                return !problem_.empty();
            }
            if (got == 0 || !sink.write(std::string_view(piece).substr(0, std::size_t(got))))
                return true;
            offset += double(got);
        }
    }

   private:
    std::vector<std::string> entries_;
};

class PageBookOutput : public quorvel::batch::WorkbookOutput {
   public:
    quorvel::batch::ByteSink& sheetPart() override { return sheet_; }
    std::string write(const std::vector<std::string>& entries,
                      const std::string& sheetPath) override {
        for (const std::string& entry : entries)
            quorvelBookPart(entry.data(), entry.size(), entry == sheetPath ? 1 : 0);
        return {};
    }

   private:
    PageSink sheet_;
};

}  // namespace

// A buffer of at least size bytes for the next request; it stays valid
// until the next call.
QUORVEL_EXPORT(quorvel_buffer) char* quorvelBuffer(std::size_t size) {
    request.resize(size);
    return request.data();
}

// Answers the request in the buffer; an empty answer for a malformed one.
QUORVEL_EXPORT(quorvel_enter) const char* quorvelEnter(std::size_t length) {
    answer.clear();
    std::string_view rest(request.data(), std::min(length, request.size()));
    std::string_view fields[requestFields];
    for (std::string_view& field : fields) {
        if (!nextField(rest, field)) return answer.c_str();
    }
    const quorvel::Sex sex = fields[0] == "F" ? quorvel::Sex::Female : quorvel::Sex::Male;
    quorvel::EntryTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = fields[2 + i];

    const quorvel::form::EnterOutcome outcome = quorvel::form::enterOutcome(texts, sex, fields[1]);
    if (const auto* refused = std::get_if<quorvel::form::EntryMessage>(&outcome)) {
        add("message");
        add(refused->message);
        add(refused->focus);
    } else {
        const auto& scored = std::get<quorvel::form::Scored>(outcome);
        add("results");
        for (const auto& [box, text] : scored.results) {
            add(box);
            add(text);
        }
        lastScored = scored.sheet;
    }
    return answer.c_str();
}

// Reads count fields of the request; false if it ends early.
template <std::size_t count>
bool requestFieldsOf(std::size_t length, std::string_view (&fields)[count]) {
    std::string_view rest(request.data(), std::min(length, request.size()));
    for (std::string_view& field : fields) {
        if (!nextField(rest, field)) return false;
    }
    return true;
}

QUORVEL_EXPORT(quorvel_sheet) const char* quorvelSheet(std::size_t length) {
    answer.clear();
    sheetEarlier = 0;
    sheetProblem.clear();
    std::string_view fields[6];
    if (!lastScored || !requestFieldsOf(length, fields)) return answer.c_str();
    quorvel::sheet::SheetFacts facts{.madeOn = std::string(fields[0]),
                                     .personId = std::string(fields[1]),
                                     .examinedOn = std::string(fields[2]),
                                     .form = std::string(fields[3]),
                                     .examiner = std::string(fields[4]),
                                     .withTexts = fields[5] == "1"};
    if (openJournal && !facts.personId.empty()) {
        auto earlier = openJournal->earlierThan(facts.personId, facts.examinedOn, *lastScored);
        facts.earlier = std::move(earlier.examinations);
        sheetEarlier = facts.earlier.size();
        sheetProblem = std::move(earlier.problem);
    }
    answer = quorvel::sheet::resultSheet(*lastScored, facts);
    return answer.c_str();
}

QUORVEL_EXPORT(quorvel_sheet_pages) int quorvelSheetPages() {
    return quorvel::sheet::sheetPageCount(answer);
}

QUORVEL_EXPORT(quorvel_sheet_earlier) int quorvelSheetEarlier() {
    return int(sheetEarlier);
}

QUORVEL_EXPORT(quorvel_sheet_problem) const char* quorvelSheetProblem() {
    answer = sheetProblem;
    return answer.c_str();
}

namespace {

// Keeps the journal read for the sheets' history and answers its
// examinations; or answers why it cannot be read.
int keepJournal(std::variant<quorvel::batch::Journal, std::string> read) {
    if (auto* problem = std::get_if<std::string>(&read)) {
        answer = std::move(*problem);
        return 1;
    }
    openJournal = std::move(std::get<quorvel::batch::Journal>(read));
    for (const quorvel::batch::JournalExamination& examination : openJournal->examinations()) {
        add(examination.code);
        add(examination.examinedOn);
        add(examination.entries.scores.sex == quorvel::Sex::Male ? "M" : "F");
        for (const std::string& typed : examination.entries.typed) add(typed);
    }
    return 0;
}

// The examination to add: the last scored entries with who and when, from
// four fields (the code, the day, the form, the psychologist).
quorvel::batch::JournalRow journalRow(std::span<const std::string_view, 4> fields) {
    return {.code = std::string(fields[0]),
            .examinedOn = std::string(fields[1]),
            .form = std::string(fields[2]),
            .examiner = std::string(fields[3]),
            .entries = *lastScored};
}

// A field of an answer made of fields: its length in 4 bytes, little-endian, then it.
void addSized(std::string_view field) {
    for (int i = 0; i < 4; ++i) answer.push_back(char((field.size() >> (8 * i)) & 0xff));
    answer.append(field);
}

// A book journal's request after its first fields: why the archive could
// not be read (or ""), then the name of every entry.
std::optional<PageArchive> bookOf(std::string_view rest) {
    std::string_view problem, entry;
    if (!nextField(rest, problem)) return std::nullopt;
    std::vector<std::string> entries;
    while (nextField(rest, entry)) entries.emplace_back(entry);
    wantedPart.clear();
    return std::optional<PageArchive>(std::in_place, std::move(entries), std::string(problem));
}

}  // namespace

QUORVEL_EXPORT(quorvel_journal_open) int quorvelJournalOpen(std::size_t length) {
    answer.clear();
    openJournal.reset();
    std::string_view fields[2];
    if (!requestFieldsOf(length, fields)) return 1;
    return keepJournal(quorvel::batch::Journal::fromBytes(fields[1], std::string(fields[0])));
}

QUORVEL_EXPORT(quorvel_journal_open_book) int quorvelJournalOpenBook(std::size_t length) {
    answer.clear();
    openJournal.reset();
    std::string_view rest(request.data(), std::min(length, request.size()));
    std::string_view name;
    if (!nextField(rest, name)) return 1;
    std::optional<PageArchive> book = bookOf(rest);
    if (!book) return 1;
    auto read = quorvel::batch::readBookJournal(*book, std::string(name));
    if (!wantedPart.empty()) {
        answer = wantedPart;
        return 3;
    }
    return keepJournal(std::move(read));
}

QUORVEL_EXPORT(quorvel_journal_add) int quorvelJournalAdd(std::size_t length) {
    answer.clear();
    std::string_view fields[6];
    if (!lastScored || !requestFieldsOf(length, fields)) return 1;
    const std::span<const std::string_view, 4> facts(fields + 2, 4);
    std::string problem;
    const std::string name(fields[0]);
    if (const auto kind = quorvel::batch::newJournalKind(name); kind && fields[1].empty()) {
        const auto entries = quorvel::batch::newBookJournal(*kind, journalRow(facts), problem);
        if (!entries) {
            answer = quorvel::batch::journalLine(name, problem);
            return 1;
        }
        for (const auto& [path, bytes] : *entries) {
            addSized(path);
            addSized(bytes);
        }
        return 4;
    }
    const std::optional<std::string> journal =
        quorvel::batch::journalWithRow(fields[1], name, journalRow(facts), problem);
    answer = journal ? *journal : problem;
    return journal ? 0 : 1;
}

QUORVEL_EXPORT(quorvel_journal_add_book) int quorvelJournalAddBook(std::size_t length) {
    answer.clear();
    std::string_view rest(request.data(), std::min(length, request.size()));
    std::string_view name, facts[4];
    if (!lastScored || !nextField(rest, name)) return 1;
    for (std::string_view& fact : facts) {
        if (!nextField(rest, fact)) return 1;
    }
    std::optional<PageArchive> book = bookOf(rest);
    if (!book) return 1;
    std::string problem;
    const auto edited =
        quorvel::batch::bookWithRow(*book, std::string(name), journalRow(facts), problem);
    if (!wantedPart.empty()) {
        answer = wantedPart;
        return 3;
    }
    if (!edited) {
        answer = problem;
        return 1;
    }
    addSized(edited->path);
    addSized(edited->bytes);
    return 0;
}

namespace {

std::string lastReport;       // the last table's group report, or why there is none
bool lastReportMade = false;  // whether it is the report

// A run's group report, when wanted: its rows gathered on their way to the
// page's progress, then the report made.
class PageGroupReport {
   public:
    PageGroupReport(bool wanted, quorvel::batch::ScoreOptions& options, std::string_view groupBy) {
        lastReport.clear();
        lastReportMade = false;
        if (!wanted) return;
        rows_.emplace(options.report, !groupBy.empty());
        options.figures = &*rows_;
        options.report = &*rows_;
        options.groupColumn = groupBy;
        options.groupFor = "сводки по группам";  // the page's words, not the command line's
    }
    void finish(int status, const std::string& name, std::string_view madeOn,
                const std::string& groupBy) {
        if (!rows_ || status == quorvel::batch::exitFormatError) return;
        auto made = rows_->report(name, std::string(madeOn), groupBy);
        lastReportMade = std::holds_alternative<quorvel::sheet::GroupReport>(made);
        lastReport = lastReportMade
                         ? quorvel::sheet::groupReport(std::get<quorvel::sheet::GroupReport>(made))
                         : std::get<std::string>(made);
    }

   private:
    std::optional<quorvel::batch::ReportRows> rows_;
};

}  // namespace

namespace {

// The table being scored, between the calls that take its steps: what it
// reads and writes through the imports, its report, its run.
struct PageTable {
    PageTable(std::string_view name, bool raw, bool report, std::string_view groupBy,
              std::string_view madeOn)
        : name(name), madeOn(madeOn), grouped(report, options, groupBy) {
        firstLineUnsent = 1;
        options.raw = raw;
    }
    // The run's exit status, with what quorvel-score would print and the report.
    int end(int status) {
        ended = true;
        answer = err.str();
        grouped.finish(status, name, madeOn, options.groupColumn);
        return status;
    }

    const std::string name, madeOn;
    PageSource source;
    PageSink sink;
    PageReport progress;
    quorvel::batch::StringErrors err;
    quorvel::batch::ScoreOptions options{.report = &progress};
    PageGroupReport grouped;
    // Made only for a run taken a step at a time: it starts reading as it is made.
    std::optional<quorvel::batch::TableRun> run;
    bool ended = false;
};

std::optional<PageTable> pageTable;
// The first lines of its blocks handed out and not yet taken, in order.
std::deque<std::size_t> blocksOut;

// The table of a request: its file name, its report's group column or "",
// the day the report is made.
bool startPageTable(std::size_t length, int raw, int report) {
    std::string_view fields[3];
    if (!requestFieldsOf(length, fields)) return false;
    pageTable.emplace(fields[0], raw != 0, report != 0, fields[1], fields[2]);
    blocksOut.clear();
    return true;
}

constexpr int goOn = -1;

// Whether a run taken a step at a time is under way: started, and not
// ended at its header or since.
bool stepping() {
    return pageTable && pageTable->run && !pageTable->ended;
}

// The earliest block not yet taken, as a block that stops the run where it
// begins: the rows before it are written.
quorvel::batch::ScoredBlock faultAt(std::string_view why) {
    quorvel::batch::ScoredBlock faulty;
    faulty.nextLine = blocksOut.empty() ? 0 : blocksOut.front();
    faulty.problem.emplace(faulty.nextLine, std::string(why) + "; строки до этой записаны");
    return faulty;
}

int take(quorvel::batch::ScoredBlock& scored) {
    if (!blocksOut.empty()) blocksOut.pop_front();
    const std::optional<int> ended = pageTable->run->take(scored);
    return ended ? pageTable->end(*ended) : goOn;
}

// A worker's scorer, for the form it was given.
std::unique_ptr<quorvel::batch::FormedScorer> blockScorer;

}  // namespace

QUORVEL_EXPORT(quorvel_score_table) int quorvelScoreTable(std::size_t length, int raw, int report) {
    if (!startPageTable(length, raw, report)) return 2;
    PageTable& table = *pageTable;
    return table.end(
        quorvel::batch::scoreTable(table.source, table.sink, table.err, table.name, table.options));
}

// A table scored a step at a time, its blocks by the page's other workers,
// each with a module of its own. quorvel_table_start takes what
// quorvel_score_table takes and answers -1 with the form of the table's
// blocks (the bytes a worker's quorvel_block_form takes), or the exit
// status where the run ends at its header. Then quorvel_table_next_block
// answers 1 with the next block's bytes (for a worker's quorvel_score_block),
// 0 at the end of the table; quorvel_table_take takes the bytes a worker
// answered for the earliest block not yet taken, quorvel_table_fault the
// one line why a worker could not score it; each answers -1 to go on or the
// exit status. After the last block quorvel_table_finish answers the exit
// status. Every step reads, writes and reports as quorvel_score_table does.
QUORVEL_EXPORT(quorvel_table_start) int quorvelTableStart(std::size_t length, int raw, int report) {
    if (!startPageTable(length, raw, report)) return 2;
    PageTable& table = *pageTable;
    quorvel::batch::TableRun& run =
        table.run.emplace(table.source, table.sink, table.err, table.name, table.options);
    if (const std::optional<int> ended = run.start()) return table.end(*ended);
    answer = quorvel::batch::formBytes(run.formed().form());
    return goOn;
}

QUORVEL_EXPORT(quorvel_table_next_block) int quorvelTableNextBlock() {
    if (!stepping()) return 0;
    std::optional<quorvel::batch::Block> block = pageTable->run->nextBlock();
    if (!block) return 0;
    blocksOut.push_back(block->firstLine);
    answer = quorvel::batch::blockBytes(*block);
    return 1;
}

QUORVEL_EXPORT(quorvel_table_take) int quorvelTableTake(std::size_t length) {
    if (!stepping()) return 2;
    std::optional<quorvel::batch::ScoredBlock> scored =
        quorvel::batch::scoredFromBytes(std::string_view(request).substr(0, length));
    if (!scored) scored = faultAt("блок таблицы пришёл повреждённым");
    return take(*scored);
}

QUORVEL_EXPORT(quorvel_table_fault) int quorvelTableFault(std::size_t length) {
    if (!stepping()) return 2;
    quorvel::batch::ScoredBlock faulty = faultAt(std::string_view(request).substr(0, length));
    return take(faulty);
}

QUORVEL_EXPORT(quorvel_table_finish) int quorvelTableFinish() {
    if (!stepping()) return 2;
    return pageTable->end(pageTable->run->finish());
}

// A worker's scorer for the blocks of a table of that form (the request's
// bytes); 0 where the form cannot be read.
QUORVEL_EXPORT(quorvel_block_form) int quorvelBlockForm(std::size_t length) {
    blockScorer.reset();
    if (auto form = quorvel::batch::formFromBytes(std::string_view(request).substr(0, length)))
        blockScorer = quorvel::batch::FormedScorer::make(std::move(*form));
    return blockScorer ? 1 : 0;
}

// The block in the request scored: answers 1 with the bytes the table's
// quorvel_table_take takes, 0 where the block cannot be read.
QUORVEL_EXPORT(quorvel_score_block) int quorvelScoreBlock(std::size_t length) {
    std::optional<quorvel::batch::Block> block =
        quorvel::batch::blockFromBytes(std::string_view(request).substr(0, length));
    if (!block || !blockScorer) return 0;
    answer = quorvel::batch::scoredBytes(blockScorer->scorer().score(*block));
    return 1;
}

QUORVEL_EXPORT(quorvel_first_line_unsent) std::size_t quorvelFirstLineUnsent() {
    return firstLineUnsent;
}

QUORVEL_EXPORT(quorvel_report) const char* quorvelReport() {
    return lastReport.c_str();
}

QUORVEL_EXPORT(quorvel_report_length) std::size_t quorvelReportLength() {
    return lastReport.size();
}

QUORVEL_EXPORT(quorvel_report_made) int quorvelReportMade() {
    return lastReportMade ? 1 : 0;
}

// The sheets of the book last scored that its user sees, in order, each
// ended by a NUL, and their length: for the panel to offer them.
QUORVEL_EXPORT(quorvel_book_sheets) const char* quorvelBookSheets() {
    return lastBookSheets.c_str();
}

QUORVEL_EXPORT(quorvel_book_sheets_length) std::size_t quorvelBookSheetsLength() {
    return lastBookSheets.size();
}

QUORVEL_EXPORT(quorvel_answer) const char* quorvelAnswer() {
    return answer.c_str();
}

QUORVEL_EXPORT(quorvel_answer_length) std::size_t quorvelAnswerLength() {
    return answer.size();
}

// The most a part of that compressed size may inflate to (in a double: it
// may pass 4 GiB, which a 32-bit size cannot hold).
QUORVEL_EXPORT(quorvel_inflated_limit) double quorvelInflatedLimit(double compressedSize) {
    return double(quorvel::batch::inflatedLimit(static_cast<unsigned long long>(compressedSize)));
}

namespace {

// The book being scored, between the calls that hand its parts over.
struct PageBookRun {
    PageBookRun(std::string_view name, std::string_view sheet, std::string_view problem,
                std::string_view groupBy, std::string_view madeOn, std::vector<std::string> entries,
                bool raw, bool report)
        : name(name),
          groupBy(groupBy),
          madeOn(madeOn),
          options{.raw = raw, .report = &progress},
          grouped(report, options, this->groupBy),
          scoring(entries, archiveProblem(entries, problem), output, err, this->name,
                  std::string(sheet), options) {}
    std::string name, groupBy, madeOn;
    PageBookOutput output;
    PageReport progress;
    quorvel::batch::StringErrors err;
    quorvel::batch::ScoreOptions options;
    PageGroupReport grouped;
    quorvel::batch::WorkbookScoring scoring;
    std::optional<quorvel::batch::WorkbookScoring::Pass> pass;
    std::optional<PartParsing> parsing;  // for a pass that parses the part
};

std::unique_ptr<PageBookRun> bookRun;

// Answers the part the book needs next (3, its path as the answer), or,
// the book scored or refused, the run's status with its messages.
int nextBookPass() {
    PageBookRun& run = *bookRun;
    run.parsing.reset();
    run.pass = run.scoring.next();
    if (run.pass) {
        if (run.pass->handler) run.parsing.emplace(*run.pass->handler, run.pass->copy);
        answer = run.pass->path;
        return 3;
    }
    const int status = run.scoring.status();
    answer = run.err.str();
    run.grouped.finish(status, run.name, run.madeOn, run.options.groupColumn);
    bookRun.reset();
    return status;
}

}  // namespace

QUORVEL_EXPORT(quorvel_score_workbook)
int quorvelScoreWorkbook(std::size_t length, int raw, int report) {
    bookRun.reset();
    std::string_view rest(request.data(), std::min(length, request.size()));
    std::string_view name, sheet, problem, groupBy, madeOn, entry;
    if (!nextField(rest, name) || !nextField(rest, sheet) || !nextField(rest, problem) ||
        !nextField(rest, groupBy) || !nextField(rest, madeOn))
        return 2;
    std::vector<std::string> entries;
    while (nextField(rest, entry)) entries.emplace_back(entry);
    lastBookSheets.clear();
    bookRun = std::make_unique<PageBookRun>(name, sheet, problem, groupBy, madeOn,
                                            std::move(entries), raw != 0, report != 0);
    return nextBookPass();
}

// The next piece of the part asked for, the first size bytes of the buffer:
// 1 to go on, 0 when the book wants no more of this part.
QUORVEL_EXPORT(quorvel_book_piece) int quorvelBookPiece(std::size_t size) {
    if (!bookRun || !bookRun->pass) return 0;
    PageBookRun& run = *bookRun;
    quorvel::batch::ByteSink& sink = run.parsing ? *run.parsing : *run.pass->copy;
    return sink.write(std::string_view(request.data(), std::min(size, request.size()))) ? 1 : 0;
}

// The part asked for is handed over (code 0), or it is not: -1 the book has
// no such part, -2 it inflates too far, -3 it is encrypted, -5 it cannot be
// inflated. Answers as quorvel_score_workbook does.
QUORVEL_EXPORT(quorvel_book_part_read) int quorvelBookPartRead(int code) {
    if (!bookRun || !bookRun->pass) return 2;
    PageBookRun& run = *bookRun;
    const std::string& path = run.pass->path;
    std::string problem = partRefusal(path, code);
    if (code == 0 && run.parsing) problem = run.parsing->end(path);
    run.scoring.passRead(code != -1, problem);
    return nextBookPass();
}
