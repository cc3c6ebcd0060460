// A text table's run, step by step: its header found and written, its rows
// cut into blocks and each block taken back, scored, in table order.

#include "table_run.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "header_search.h"
#include "out_of_memory.h"
#include "table_reader.h"
#include "text_case.h"

namespace quorvel::batch {

// Cuts the input's text into blocks of whole records: of at least blockSize
// bytes where there is so much, and of no more than mostBytes where its
// records allow it.
class BlockCutter {
   public:
    BlockCutter(TextInput& input, std::string text, std::size_t blockSize, std::size_t mostBytes)
        : input_(input), text_(std::move(text)), blockSize_(blockSize), mostBytes_(mostBytes) {}

    void start(char delimiter, std::size_t skip, std::size_t line) {
        splitter_.emplace(delimiter);
        text_.erase(0, skip);
        line_ = line;
    }

    // The next block, or nothing at the end of the input.
    std::optional<Block> next() {
        while (true) {
            const bool last = ended_;
            if (ended_ && text_.empty()) return std::nullopt;
            if (last || text_.size() >= blockSize_) {
                // The scan goes on from where it stopped: past the most a
                // block takes only where no record ends before it.
                std::size_t end = 0;
                if (text_.size() > mostBytes_)
                    end = splitter_->scan(std::string_view(text_).substr(0, mostBytes_), false);
                if (end == 0) end = splitter_->scan(text_, last);
                // A record longer than the limit goes to the reader, which refuses it.
                if (end > 0 || text_.size() > recordLimit + blockSize_) {
                    const std::size_t take = end > 0 ? end : text_.size();
                    // The block takes the text; only the rest, part of a record, is copied.
                    Block block{std::move(text_), line_, last && !input_.failure().empty()};
                    text_.assign(block.text, take);
                    block.text.resize(take);
                    line_ += splitter_->linesToRecordEnd();
                    splitter_->cut();
                    if (end == 0) {  // the rest of the input goes no further
                        ended_ = true;
                        text_.clear();
                    }
                    return block;
                }
            }
            if (!input_.nextBlock(text_)) ended_ = true;
        }
    }

   private:
    TextInput& input_;
    std::string text_;
    std::size_t blockSize_, mostBytes_;
    std::optional<RecordSplitter> splitter_;
    std::size_t line_ = 1;
    bool ended_ = false;
};

// The header record and where the rows after it begin.
struct TableRun::Header {
    char delimiter = ';';
    std::vector<std::string> names;
    std::size_t line = 1;      // where it stands
    std::string_view text;     // its record as it stands, into the text read so far
    std::string_view lineEnd;  // and its line end
    std::size_t start = 0;     // offset of its record in the text read so far
    std::size_t rowsAt = 0;    // offset of the first row
    std::size_t firstRowLine = 1;
    ColumnMap columns{};  // once it is known to be the header
};

namespace {

// Blocks of a run with sheets: a scored block holds its rows' sheets until
// they are drawn, some forty times their text and far slower than rows are
// scored.
constexpr std::size_t sheetBlockSize = std::size_t(32) << 10;

// An export that lost its character set writes every Cyrillic letter as "?".
bool looksGarbled(const std::vector<std::string>& names) {
    std::size_t marks = 0;
    for (const std::string& name : names)
        marks += std::size_t(std::count(name.begin(), name.end(), '?'));
    return marks >= 3;
}

// The decimal mark the table writes its numbers with, as its first rows
// show it; with whole numbers only, the one that goes with its delimiter.
char tableDecimalMark(std::string_view rows, char delimiter, const ColumnMap& columns) {
    TableReader reader(rows, 1);
    std::vector<std::string_view> row;
    for (int seen = 0; seen < 100 && reader.next(delimiter, row) == TableReader::Status::Record;
         ++seen) {
        for (const std::size_t column : columns.entries) {
            if (column >= row.size()) continue;
            if (row[column].find(',') != std::string_view::npos) return ',';
            if (row[column].find('.') != std::string_view::npos) return '.';
        }
    }
    return delimiter == ';' ? ',' : '.';
}

}  // namespace

TableRun::TableRun(ByteSource& source, ByteSink& sink, ErrorOutput& err, const std::string& name,
                   const ScoreOptions& options)
    : input_(source),
      output_(sink, input_.sniffed().encoding),
      err_(err),
      name_(name),
      options_(options) {}

TableRun::~TableRun() = default;

std::optional<int> TableRun::start() {
    if (!input_.sniffed().refusal.empty()) return fail(name_, input_.sniffed().refusal);
    std::optional<Header> header = findHeader();
    if (!header) return exitFormatError;
    if (!prepareNamedColumns(*header)) return exitFormatError;
    const char rawMark = tableDecimalMark(std::string_view(text_).substr(header->rowsAt),
                                          header->delimiter, header->columns);
    formed_ = FormedScorer::make({.delimiter = header->delimiter,
                                  .rawMark = rawMark,
                                  .header = header->names,
                                  .raw = options_.raw,
                                  .figures = options_.figures != nullptr,
                                  .groupColumn = groupColumn_,
                                  .listRefusals = options_.report != nullptr,
                                  .plainRowShortcut = options_.plainRowShortcut},
                                 sheets_);
    writeHeader(*header, formed_->layout());
    if (options_.report) {
        options_.report->textTable({.encoding = input_.sniffed().encoding,
                                    .delimiter = header->delimiter,
                                    .decimalMark = rawMark,
                                    .lineEnd = std::string(header->lineEnd),
                                    .header = header->names});
    }
    const std::size_t size = blockSize();
    cutter_ = std::make_unique<BlockCutter>(input_, std::move(text_), size,
                                            options_.sheets ? size : std::string_view::npos);
    cutter_->start(header->delimiter, header->rowsAt, header->firstRowLine);
    return std::nullopt;
}

std::size_t TableRun::blockSize() const {
    return std::max<std::size_t>(
        options_.sheets ? std::min(options_.blockSize, sheetBlockSize) : options_.blockSize, 1);
}

std::optional<Block> TableRun::nextBlock() {
    return cutter_->next();
}

std::optional<int> TableRun::take(ScoredBlock& scored) {
    output_.append(scored.output, scored.nextLine);
    for (PendingSheet& sheet : scored.sheets)
        options_.sheets->add(sheet.subject, std::move(sheet.id), std::move(sheet.examinedOn));
    if (scored.figures) options_.figures->join(*scored.figures);
    allScored_ = allScored_ && scored.allScored;
    if (options_.report) options_.report->rows(scored.scoredRows, scored.refusals);
    unterminated_ = scored.unterminated;
    if (scored.nextLine > 0) nextLine_ = scored.nextLine;
    if (output_.failed()) return writeFailure();
    if (scored.problem) {
        if (!output_.flush()) return writeFailure();
        return fail(at(scored.problem->first), scored.problem->second);
    }
    if (scored.cut) return readFailure(*scored.cut);
    return std::nullopt;
}

int TableRun::finish() {
    if (!output_.flush()) return writeFailure();
    if (!input_.failure().empty()) return readFailure(nextLine_);
    if (unterminated_) {
        // Perhaps a transfer cut short: a pipe whose writer died can turn 10 into 1.
        err_.line({at(nextLine_ - 1),
                   ": предупреждение: последняя строка не заканчивается переводом строки; "
                   "проверьте, что таблица передана целиком"});
    }
    return allScored_ ? exitScored : exitSomeRefused;
}

int TableRun::outOfMemoryEnd() {
    output_.flush();
    return fail(at(nextLine_), outOfMemory);
}

int TableRun::fail(const std::string& where, const std::string& message) {
    return refuseRun(err_, where, message);
}

std::string TableRun::at(std::size_t line) const {
    return name_ + ":" + std::to_string(line);
}

// A failed write names the output and the first line of the table whose
// rows were not all written.
int TableRun::writeFailure() {
    return fail(options_.outputName, output_.failure() + "; не записаны строки таблицы с " +
                                         std::to_string(output_.firstLineNotSent()) + "-й");
}

// A failed read: the rows before it are written, and the line named is
// the first one not written.
int TableRun::readFailure(std::size_t line) {
    if (!output_.flush()) return writeFailure();
    return fail(at(line), input_.failure() + "; строки до этой записаны");
}

// The end of the record at `from`, reading on as long as it runs (in
// quotes, over several lines); 0 when the text ends first.
std::size_t TableRun::recordEnd(std::size_t from, char delimiter, bool& ended) {
    RecordSplitter splitter(delimiter);
    std::size_t end = 0;
    while ((end = splitter.scan(std::string_view(text_).substr(from), ended)) == 0 && !ended &&
           text_.size() - from <= recordLimit) {
        ended = !input_.nextBlock(text_);
    }
    return end;
}

// The header: the first of the first lines that names every required
// column, after an Excel "sep=" line if there is one. Lines before it
// (titles, a group header) are copied through as they are.
std::optional<TableRun::Header> TableRun::findHeader() {
    ended_ = !input_.nextBlock(text_);
    std::optional<char> named;  // the delimiter a "sep=" line names
    std::size_t offset = 0, line = 1;
    if (text_.starts_with("sep=") && text_.size() > 4 && text_[4] != '\r' && text_[4] != '\n') {
        named = text_[4];
        offset = firstLine(text_).size();
        if (offset < text_.size()) offset += table_text::lineEndLength(text_, offset, false);
        line = 2;
    }
    HeaderSearch search("строках");
    while (!search.exhausted()) {
        std::optional<Header> header;
        if (!readCandidate(offset, line, named, header)) return std::nullopt;
        if (!header) break;
        // Its views into text_ hold: nothing more is read once it is found.
        if (std::optional<ColumnMap> columns = search.consider(header->names, line)) {
            header->columns = std::move(*columns);
            return header;
        }
        offset = header->rowsAt;
        line = header->firstRowLine;
    }
    if (!input_.failure().empty() && !search.triedAny()) {
        readFailure(line);
    } else if (!search.triedAny()) {
        fail(name_, "файл пуст, нет строки заголовка");
    } else {
        std::string message = search.failure();
        if (looksGarbled(search.bestNames()))
            message +=
                "; похоже, буквы заголовка стали знаками \"?\" при сохранении: сохраните "
                "таблицу снова в кодировке UTF-8 или Windows-1251";
        fail(at(search.bestNumber()), message);
    }
    return std::nullopt;
}

// Reads the record at offset (line) as a header might be: header is left
// empty at the end of the input; false, with the run's line written,
// where the record cannot be read.
bool TableRun::readCandidate(std::size_t offset, std::size_t line, std::optional<char> named,
                             std::optional<Header>& header) {
    while (!ended_ && text_.find_first_of("\r\n", offset) == std::string::npos &&
           text_.size() - offset <= recordLimit) {
        ended_ = !input_.nextBlock(text_);
    }
    if (offset >= text_.size()) return true;
    const char delimiter =
        named ? *named : chooseDelimiter(firstLine(std::string_view(text_).substr(offset)));
    // With no record end in reach, the reader sees all of it and refuses it as too long.
    const std::size_t end = recordEnd(offset, delimiter, ended_);
    const std::string_view record =
        std::string_view(text_).substr(offset, end > 0 ? end : text_.size() - offset);
    TableReader reader(record, line);
    std::vector<std::string_view> fields;
    if (reader.next(delimiter, fields) == TableReader::Status::Malformed) {
        fail(at(reader.line()), reader.problem());
        return false;
    }
    if (reader.reachedEnd() && !input_.failure().empty()) {
        readFailure(line);
        return false;
    }
    header = Header{.delimiter = delimiter,
                    .names = {fields.begin(), fields.end()},
                    .line = line,
                    .text = reader.recordText(),
                    .lineEnd = reader.lineEnd(),
                    .start = offset,
                    .rowsAt = offset + reader.position(),
                    .firstRowLine = reader.currentLine()};
    return true;
}

// What the result sheets and the report need, if they are wanted;
// false when a column named for them is missing.
bool TableRun::prepareNamedColumns(const Header& header) {
    if (!options_.sheets && !options_.figures) return true;
    auto found = sheetColumns(header.names, options_);
    if (const auto* error = std::get_if<std::string>(&found)) {
        fail(at(header.line), *error);
        return false;
    }
    if (options_.sheets) sheets_ = std::get<SheetColumns>(found);
    groupColumn_ = std::get<SheetColumns>(found).group;
    return true;
}

// Whatever stands before the header as it is, then the header as it is
// with the names of the result columns it lacks.
void TableRun::writeHeader(const Header& header, const ResultLayout& layout) {
    std::string text(std::string_view(text_).substr(0, header.start));
    text.append(header.text);
    for (std::size_t i = layout.header.size() - layout.added; i < layout.header.size(); ++i) {
        text += header.delimiter;
        writeField(text, layout.header[i], header.delimiter);
    }
    text.append(header.lineEnd);
    output_.append(text, header.firstRowLine);
    nextLine_ = header.firstRowLine;
}

}  // namespace quorvel::batch
