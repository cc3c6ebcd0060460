#include "score_table.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "result_sheet.h"
#include "row_scoring.h"
#include "table_reader.h"
#include "text_case.h"
#include "text_stream.h"

namespace quorvel::batch {
namespace {

int fail(std::ostream& err, const std::string& where, const std::string& message) {
    err << "quorvel-score: " << where << ": " << message << '\n';
    return exitFormatError;
}

// Where each result column goes: the places of the columns of that name
// that the table already has, or one place after the table's own columns.
struct ResultLayout {
    std::vector<std::vector<std::size_t>> places;  // by resultHeader(true) index
    std::vector<std::string> header;               // the output's header
    bool raw = false;                              // raw values wanted
};

ResultLayout layOut(const std::vector<std::string>& header, bool raw) {
    const std::vector<std::string> names = resultHeader(true);
    const std::size_t requested = resultHeader(raw).size();
    ResultLayout layout{std::vector<std::vector<std::size_t>>(names.size()), header, raw};
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string name = foldForMatching(header[column]);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (name == foldForMatching(names[i])) {
                layout.places[i].push_back(column);
                // Raw columns of an earlier run are filled anew as well.
                layout.raw = layout.raw || i >= requested;
            }
        }
    }
    for (std::size_t i = 0; i < requested; ++i) {
        if (!layout.places[i].empty()) continue;
        layout.places[i].push_back(layout.header.size());
        layout.header.push_back(names[i]);
    }
    return layout;
}

// A block of whole records and where it stands in the input.
struct Block {
    std::string text;
    std::size_t firstLine = 1;
    bool cutOff = false;  // the input's read failed: its last record may be cut off
};

// What scoring a block gave: its output text, and where it had to stop.
struct ScoredBlock {
    std::string output;
    std::vector<std::string> sheets;  // the result sheets of its scored rows, in order
    bool allScored = true;
    std::size_t lastLine = 0;            // of its last record, 0 for none
    std::optional<std::size_t> cut;      // the line of a record cut off by a failed read
    std::optional<std::string> problem;  // a malformed record, at lastLine
};

// Scores blocks; shared by every job, it holds nothing that changes.
// What the result sheets need besides a row's scores: the day, and the
// column whose value stands on the «ФИО / шифр» line.
struct SheetRequest {
    std::string date;
    std::optional<std::size_t> idColumn;
};

class BlockScorer {
   public:
    BlockScorer(char delimiter, const ColumnMap& columns, std::size_t headerWidth,
                const ResultLayout& layout, const std::optional<SheetRequest>& sheets)
        : delimiter_(delimiter),
          columns_(columns),
          headerWidth_(headerWidth),
          layout_(layout),
          sheets_(sheets) {
        // Whether every result goes after the table's own columns (layOut
        // adds them there in the order of their indexes).
        for (std::size_t i = 0; i < layout.places.size(); ++i) {
            for (const std::size_t place : layout.places[i]) {
                if (place < headerWidth) appendOnly_ = false;
                appended_.push_back(i);
            }
        }
    }

    ScoredBlock score(const Block& block) const {
        ScoredBlock scored;
        scored.output.reserve(block.text.size() * 2);
        TableReader reader(block.text, block.firstLine);
        std::vector<std::string_view> row, out;
        std::vector<std::string> added;
        form::SheetSubject subject;
        while (true) {
            const TableReader::Status status = reader.next(delimiter_, row);
            if (status == TableReader::Status::End) break;
            scored.lastLine = reader.line();
            if (status == TableReader::Status::Malformed) {
                scored.problem = reader.problem();
                break;
            }
            if (block.cutOff && reader.reachedEnd()) {
                scored.cut = reader.line();
                break;
            }
            const bool rowScored = scoreRow(row, headerWidth_, columns_, layout_.raw, added,
                                            sheets_ ? &subject : nullptr);
            scored.allScored = rowScored && scored.allScored;
            if (rowScored && sheets_) {
                const std::string id =
                    sheets_->idColumn ? std::string(trimBlanks(row[*sheets_->idColumn])) : "";
                scored.sheets.push_back(form::resultSheet(subject, {sheets_->date, id}));
            }
            if (appendOnly_ && row.size() == headerWidth_ && !reader.recordQuoted()) {
                // The row as it stands, then the results: no field needs quotes.
                scored.output.append(reader.recordText());
                out.clear();
                for (const std::size_t i : appended_)
                    out.push_back(i < added.size() ? std::string_view(added[i]) : "");
                scored.output += delimiter_;
                writeRecord(scored.output, out, delimiter_);
                continue;
            }
            // The results stay under their names: a short row is filled out
            // to the header's width, and what a long row holds beyond it
            // follows the result columns.
            out.assign(row.begin(),
                       row.begin() + std::ptrdiff_t(std::min(row.size(), headerWidth_)));
            out.resize(layout_.header.size());
            for (std::size_t i = 0; i < layout_.places.size(); ++i) {
                const std::string_view value = i < added.size() ? std::string_view(added[i]) : "";
                for (const std::size_t place : layout_.places[i]) out[place] = value;
            }
            if (row.size() > headerWidth_)
                out.insert(out.end(), row.begin() + std::ptrdiff_t(headerWidth_), row.end());
            writeRecord(scored.output, out, delimiter_);
        }
        return scored;
    }

   private:
    char delimiter_;
    bool appendOnly_ = true;
    std::vector<std::size_t> appended_;  // result indexes in the order of their columns
    const ColumnMap& columns_;
    std::size_t headerWidth_;
    const ResultLayout& layout_;
    const std::optional<SheetRequest>& sheets_;
};

// Jobs that score blocks while the caller reads the next ones and writes
// the finished ones in order.
class BlockPool {
   public:
    BlockPool(const BlockScorer& scorer, unsigned jobs) : scorer_(scorer) {
        for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([this] { work(); });
    }
    ~BlockPool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();  // after a failure, nothing more is wanted
        }
        workReady_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void submit(std::size_t index, Block block) {
        {
            const std::lock_guard lock(mutex_);
            queue_.emplace_back(index, std::move(block));
        }
        workReady_.notify_one();
    }

    ScoredBlock take(std::size_t index) {
        std::unique_lock lock(mutex_);
        doneReady_.wait(lock, [&] { return done_.contains(index); });
        ScoredBlock scored = std::move(done_.at(index));
        done_.erase(index);
        return scored;
    }

   private:
    void work() {
        while (true) {
            std::pair<std::size_t, Block> next;
            {
                std::unique_lock lock(mutex_);
                workReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            ScoredBlock scored = scorer_.score(next.second);
            {
                const std::lock_guard lock(mutex_);
                done_.emplace(next.first, std::move(scored));
            }
            doneReady_.notify_all();
        }
    }

    const BlockScorer& scorer_;
    std::mutex mutex_;
    std::condition_variable workReady_, doneReady_;
    std::deque<std::pair<std::size_t, Block>> queue_;
    std::map<std::size_t, ScoredBlock> done_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Cuts the input's text into blocks of whole records.
class BlockCutter {
   public:
    BlockCutter(TextInput& input, std::string text, std::size_t blockSize)
        : input_(input), text_(std::move(text)), blockSize_(blockSize) {}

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
                const std::size_t end = splitter_->scan(text_, last);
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
    std::size_t blockSize_;
    std::optional<RecordSplitter> splitter_;
    std::size_t line_ = 1;
    bool ended_ = false;
};

// The column named for the sheets' codes, found as the required columns are.
std::variant<std::size_t, std::string> sheetIdColumn(const std::vector<std::string>& header,
                                                     const std::string& wanted) {
    for (std::size_t column = 0; column < header.size(); ++column) {
        if (foldForMatching(header[column]) == foldForMatching(wanted)) return column;
    }
    std::string names;
    for (const std::string& name : header) names += (names.empty() ? "" : ", ") + name;
    return "нет столбца \"" + wanted + "\" для --sheet-id; столбцы таблицы: " + names;
}

// Reads text until its first line is whole (or the input ends).
std::string readFirstLine(TextInput& input) {
    std::string text;
    while (text.find_first_of("\r\n") == std::string::npos && text.size() <= recordLimit &&
           input.nextBlock(text)) {
    }
    return text;
}

}  // namespace

unsigned availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

namespace {

// The header record and where the rows after it begin.
struct Header {
    char delimiter = ';';
    std::vector<std::string> names;
    std::size_t line = 1;    // where it stands
    std::size_t rowsAt = 0;  // offset of the first row in the text read so far
    std::size_t firstRowLine = 1;
};

// One run of the scorer over one table, step by step: open and decode the
// input, read the header, map its columns, write the header, score the rows,
// and end with the exit status. Each step that fails says so on err in one
// line, after every row scored until then has been written.
class TableRun {
   public:
    TableRun(ByteSource& source, ByteSink& sink, std::ostream& err, const std::string& name,
             const ScoreOptions& options)
        : input_(source),
          output_(sink, input_.sniffed().encoding),
          err_(err),
          name_(name),
          options_(options) {}

    int run() {
        if (!input_.sniffed().refusal.empty()) return fail(name_, input_.sniffed().refusal);
        std::optional<Header> header = readHeader();
        if (!header) return exitFormatError;
        const auto mapped = mapColumns(header->names);
        if (const auto* error = std::get_if<std::string>(&mapped))
            return fail(at(header->line), *error);
        if (!prepareSheets(*header)) return exitFormatError;
        const ResultLayout layout = layOut(header->names, options_.raw);
        writeHeader(layout, header->delimiter);
        const BlockScorer scorer(header->delimiter, std::get<ColumnMap>(mapped),
                                 header->names.size(), layout, sheets_);
        return scoreRows(scorer, *header);
    }

   private:
    int fail(const std::string& where, const std::string& message) {
        return batch::fail(err_, where, message);
    }

    std::string at(std::size_t line) const { return name_ + ":" + std::to_string(line); }

    // A failed read: the rows before it are written, and the line named is
    // the first one not written.
    int readFailure(std::size_t line) {
        if (!output_.flush()) return fail(name_, output_.failure());
        return fail(at(line), input_.failure() + "; строки до этой записаны");
    }

    // The header record, which may run past the first line inside quotes.
    std::optional<Header> readHeader() {
        text_ = readFirstLine(input_);
        Header header;
        header.delimiter = chooseDelimiter(firstLine(text_));
        RecordSplitter splitter(header.delimiter);
        bool ended = false;
        while (splitter.scan(text_, ended) == 0 && !ended && text_.size() <= recordLimit) {
            ended = !input_.nextBlock(text_);
        }
        // With no record end in reach, the reader sees all of it and refuses it as too long.
        const std::size_t headerEnd = splitter.scan(text_, ended);
        TableReader reader(
            std::string_view(text_).substr(0, headerEnd > 0 ? headerEnd : text_.size()), 1);
        std::vector<std::string_view> fields;
        const TableReader::Status status = reader.next(header.delimiter, fields);
        if (status == TableReader::Status::End) {
            if (!input_.failure().empty())
                readFailure(1);
            else
                fail(name_, "файл пуст, нет строки заголовка");
            return std::nullopt;
        }
        if (status == TableReader::Status::Malformed) {
            fail(at(reader.line()), reader.problem());
            return std::nullopt;
        }
        if (reader.reachedEnd() && !input_.failure().empty()) {
            readFailure(1);
            return std::nullopt;
        }
        header.names.assign(fields.begin(), fields.end());
        header.line = reader.line();
        header.rowsAt = reader.position();
        header.firstRowLine = reader.currentLine();
        return header;
    }

    // What the result sheets need, if they are wanted; false when the
    // column named for their codes is missing.
    bool prepareSheets(const Header& header) {
        if (!options_.sheets) return true;
        sheets_ = SheetRequest{options_.sheetDate, std::nullopt};
        if (options_.sheetIdColumn.empty()) return true;
        const auto found = sheetIdColumn(header.names, options_.sheetIdColumn);
        if (const auto* error = std::get_if<std::string>(&found)) {
            fail(at(header.line), *error);
            return false;
        }
        sheets_->idColumn = std::get<std::size_t>(found);
        return true;
    }

    void writeHeader(const ResultLayout& layout, char delimiter) {
        std::string text;
        writeRecord(text, std::vector<std::string_view>(layout.header.begin(), layout.header.end()),
                    delimiter);
        output_.append(text);
    }

    // The rows, a block at a time, scored on the jobs and written in order.
    int scoreRows(const BlockScorer& scorer, const Header& header) {
        BlockCutter cutter(input_, std::move(text_), std::max<std::size_t>(options_.blockSize, 1));
        cutter.start(header.delimiter, header.rowsAt, header.firstRowLine);
        std::optional<BlockPool> pool;
        if (options_.jobs > 1) pool.emplace(scorer, options_.jobs);
        // A block for each job and two more, so no job waits on the reading or the writing.
        const std::size_t inFlight = options_.jobs > 1 ? std::size_t(options_.jobs) + 2 : 1;

        bool allScored = true;
        std::size_t lastLine = 1;
        std::size_t submitted = 0, written = 0;
        bool inputEnded = false;
        while (true) {
            while (pool && !inputEnded && submitted - written < inFlight) {
                std::optional<Block> block = cutter.next();
                if (!block) {
                    inputEnded = true;
                    break;
                }
                pool->submit(submitted++, std::move(*block));
            }
            ScoredBlock scored;
            if (pool) {
                if (written == submitted) break;
                scored = pool->take(written++);
            } else {
                std::optional<Block> block = cutter.next();
                if (!block) break;
                scored = scorer.score(*block);
            }
            output_.append(scored.output);
            for (const std::string& sheet : scored.sheets) options_.sheets->add(sheet);
            allScored = allScored && scored.allScored;
            if (scored.lastLine > 0) lastLine = scored.lastLine;
            if (output_.failed()) return fail(name_, output_.failure());
            if (scored.problem) {
                if (!output_.flush()) return fail(name_, output_.failure());
                return fail(at(scored.lastLine), *scored.problem);
            }
            if (scored.cut) return readFailure(*scored.cut);
        }
        if (!output_.flush()) return fail(name_, output_.failure());
        if (!input_.failure().empty()) return readFailure(lastLine);
        return allScored ? exitScored : exitSomeRefused;
    }

    TextInput input_;
    TextOutput output_;
    std::ostream& err_;
    const std::string& name_;
    const ScoreOptions& options_;
    std::string text_;  // read but not yet cut into blocks
    std::optional<SheetRequest> sheets_;
};

}  // namespace

int scoreTable(ByteSource& source, ByteSink& sink, std::ostream& err, const std::string& name,
               const ScoreOptions& options) {
    return TableRun(source, sink, err, name, options).run();
}

int scoreTable(std::string_view input, std::string& output, std::ostream& err,
               const std::string& name, const ScoreOptions& options) {
    StringSource source(input);
    StringSink sink;
    const int status = scoreTable(source, sink, err, name, options);
    output += sink.bytes();
    return status;
}

}  // namespace quorvel::batch
