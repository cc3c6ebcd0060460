/*
 * Cuts delimited text with quoted fields in two ways. The reader walks a text held whole and gives
 * one record a call, its fields as views into that text. The splitter builds no fields: it follows
 * the quotes through a text that grows between calls and tells how far whole records reach, so
 * that blocks can be cut there and given to readers. Scanning and cutting alternate, and its state
 * carries over both. The functions at the end guess a delimiter from a header line and write a
 * record back with quotes where needed.
 */
#include "table_reader.h"

#include <array>

namespace quorvel::batch {
namespace {

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

TableReader::TableReader(std::string_view text, std::size_t firstLine)
    : text_(text), currentLine_(firstLine), recordLine_(firstLine) {
    endsField_['\n'] = endsField_['\r'] = true;
}

void TableReader::skipLineEnd() {
    if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
    ++at_;
    ++currentLine_;
}

TableReader::Status TableReader::next(char delimiter, std::vector<std::string_view>& fields) {
    fields.clear();
    // The table of field ends is rebuilt only when the delimiter changes; the fill is what removes
    // the former one.
    if (!endsField_[static_cast<unsigned char>(delimiter)]) {
        endsField_.fill(false);
        endsField_['\n'] = endsField_['\r'] = endsField_[static_cast<unsigned char>(delimiter)] =
            true;
    }
    // Empty lines hold no row.
    while (!atEnd() && isLineEnd(text_[at_])) skipLineEnd();
    if (atEnd()) return Status::End;
    recordLine_ = currentLine_;
    const std::size_t recordStart = at_;
    recordStart_ = at_;
    recordQuoted_ = false;
    const auto tooLong = [this] {
        problem_ = "строка длиннее 16 МиБ; столько не бывает в таблице с результатами 16PF";
        return Status::Malformed;
    };
    // Views handed out by the previous call may point in here, so a record's fields are to be used
    // before the next call.
    unquoted_.clear();

    while (true) {
        if (!atEnd() && text_[at_] == '"') {
            // A quoted field runs to the next lone quote.
            recordQuoted_ = true;
            ++at_;
            const std::size_t start = at_;
            bool doubled = false;
            while (true) {
                const std::size_t quote = text_.find('"', at_);
                if (quote == std::string_view::npos) {
                    // Length is judged first: a record given without its end because it ran too
                    // long would otherwise be reported as an unclosed quote.
                    if (text_.size() - recordStart > recordLimit) return tooLong();
                    problem_ = "кавычка не закрыта до конца файла";
                    return Status::Malformed;
                }
                for (std::size_t i = at_; i < quote; ++i) {
                    const char c = text_[i];
                    // Reading i + 1 stays in the text, as the quote stands after i. The CR of a CR
                    // LF is passed over and its LF counted, so the pair makes one line.
                    if (c == '\n' || (c == '\r' && text_[i + 1] != '\n')) ++currentLine_;
                }
                at_ = quote + 1;
                if (at_ < text_.size() && text_[at_] == '"') {
                    doubled = true;
                    ++at_;
                    continue;
                }
                break;
            }
            // This has to come before the copy below: it keeps all unquoted text of the record
            // within the room reserved, and growth there would leave earlier views dangling.
            if (at_ - recordStart > recordLimit) return tooLong();
            std::string_view field = text_.substr(start, at_ - 1 - start);
            if (doubled) {
                // Room for every doubled field of the record, made before the
                // first view into it, so that no view is moved.
                if (unquoted_.empty()) {
                    unquoted_.reserve(std::min(text_.size() - recordStart, recordLimit + 1));
                }
                const std::size_t from = unquoted_.size();
                for (std::size_t i = 0; i < field.size(); ++i) {
                    unquoted_ += field[i];
                    if (field[i] == '"') ++i;  // the second of a doubled quote
                }
                field = std::string_view(unquoted_).substr(from);
            }
            fields.push_back(field);
            if (!atEnd() && text_[at_] != delimiter && !isLineEnd(text_[at_])) {
                problem_ = "после закрывающей кавычки стоит не разделитель";
                // The error names the line where the quote closed, which is later than the
                // record's first line if the field ran over several.
                recordLine_ = currentLine_;
                return Status::Malformed;
            }
        } else {
            // The common case, kept in locals: a run of unquoted fields.
            const char* const data = text_.data();
            const std::size_t size = text_.size();
            const bool* const ends = endsField_.data();
            std::size_t i = at_;
            while (true) {
                const std::size_t start = i;
                while (i < size && !ends[static_cast<unsigned char>(data[i])]) ++i;
                fields.emplace_back(data + start, i - start);
                // A delimiter at the very end of the text leaves this loop too. With "a;" the
                // outer loop steps past the delimiter and comes back here at the end, adding the
                // empty second field.
                const bool anotherUnquoted = i + 1 < size && data[i] == delimiter &&
                                             data[i + 1] != '"' && i - recordStart <= recordLimit;
                if (!anotherUnquoted) break;
                ++i;
            }
            at_ = i;
        }
        if (at_ - recordStart > recordLimit) return tooLong();
        if (atEnd() || text_[at_] != delimiter) {
            recordEnd_ = at_;
            // True only where no line end closed the record, so the caller can tell a last line
            // that may have been cut short.
            reachedEnd_ = atEnd();
            if (!atEnd()) skipLineEnd();
            return Status::Record;
        }
        ++at_;  // the delimiter
    }
}

// A quote opens a field only right after a delimiter or a line end, or at
// the start of the text where the splitter knows a field starts.
bool RecordSplitter::quoteOpensField(std::string_view text, std::size_t at) const {
    // The character before may have been cut away or, at offset 0, not exist; the state kept from
    // the last scan answers instead.
    if (at == scanned_) return state_ == State::FieldStart;
    const char before = text[at - 1];
    return before == delimiter_ || isLineEnd(before);
}

// Returns the offset just past the last whole record, 0 if there is none. The text must be the one
// scanned before, with more added at its end, since work resumes at scanned_. With ';', "a;b\nc"
// gives 4, and 5 when last is set.
std::size_t RecordSplitter::scan(std::string_view text, bool last) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = scanned_;
    while (i < size) {
        if (state_ == State::Quoted) {
            const std::size_t quote = text.find('"', i);
            const std::size_t to = quote == std::string_view::npos ? size : quote;
            for (; i < to; ++i) {
                if (data[i] == '\n' ||
                    (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n'))) {
                    if (data[i] == '\r' && i + 1 == size && !last) break;
                    ++lines_;
                }
            }
            if (i < to) break;  // a CR at the end: wait for what follows
            if (quote == std::string_view::npos) break;
            // Closing quote or first of a doubled pair: only the next character tells, and it may
            // come with the next scan.
            state_ = State::QuoteSeen;
            ++i;
            continue;
        }
        if (state_ == State::QuoteSeen) {
            if (data[i] == '"') {
                state_ = State::Quoted;
                ++i;
                continue;
            }
            state_ = State::Unquoted;  // the reader judges what follows
        }
        // Outside quotes: on to the next line end or quote.
        const std::size_t from = i;
        while (i < size && data[i] != '\n' && data[i] != '\r' && data[i] != '"') ++i;
        // A text may stop here, so the state must say whether a quote coming next opens a field:
        // yes after "a;", no after "a;b".
        if (i > from) state_ = data[i - 1] == delimiter_ ? State::FieldStart : State::Unquoted;
        if (i == size) break;
        const char c = data[i];
        if (c == '"') {
            state_ = quoteOpensField(text, i) ? State::Quoted : State::Unquoted;
            ++i;
            continue;
        }
        if (c == '\r' && i + 1 == size && !last) break;  // CR LF, or a lone CR?
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
        ++i;
        ++lines_;
        state_ = State::FieldStart;
        recordEnd_ = i;
        linesAtEnd_ = lines_;
    }
    scanned_ = i;
    // The rest counts as a record even without a line end or with its quote open; the reader
    // judges it. An unfinished last line adds nothing to the line count.
    if (last && scanned_ == size) {
        recordEnd_ = size;
        linesAtEnd_ = lines_;
    }
    return recordEnd_;
}

// Called once the text up to the record end is removed. After "a\nb;" the end is 2 and scanned_ 4;
// with "b;" left, scanned_ becomes 2. The state stays, as it belongs to the scanned point.
void RecordSplitter::cut() {
    scanned_ -= recordEnd_;
    recordEnd_ = 0;
    lines_ -= linesAtEnd_;
    linesAtEnd_ = 0;
}

// Delimiters inside quotes do not count: "a;b",c,d has no semicolon and two commas, so the comma
// wins. A tie goes to the earlier candidate, and a line with none of them gives the tab.
char chooseDelimiter(std::string_view headerLine) {
    constexpr std::array candidates = {'\t', ';', ','};
    std::array<std::size_t, candidates.size()> counts{};
    bool quoted = false;
    for (const char c : headerLine) {
        if (c == '"') quoted = !quoted;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (!quoted && c == candidates[i]) ++counts[i];
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        if (counts[i] > counts[best]) best = i;
    }
    return candidates[best];
}

std::string_view firstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// A field holding a quote, a line end or the delimiter is quoted and its quotes doubled, so that
// the reader gets the same field back: a"b is written as "a""b".
void writeRecord(std::string& out, const std::vector<std::string_view>& fields, char delimiter) {
    std::array<bool, 256> special{};
    special['"'] = special['\r'] = special['\n'] = special[static_cast<unsigned char>(delimiter)] =
        true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += delimiter;
        const std::string_view field = fields[i];
        bool needsQuotes = false;
        for (const char c : field) needsQuotes |= special[static_cast<unsigned char>(c)];
        if (!needsQuotes) {
            out.append(field);
            continue;
        }
        out += '"';
        for (const char c : field) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += '\n';
}

}  // namespace quorvel::batch
