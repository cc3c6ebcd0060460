// The lexer of table text, and the reader, splitter, delimiter chooser and writer on it.

#include "table_reader.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::batch {
namespace {

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

namespace table_text {

std::size_t lineEndLength(std::string_view text, std::size_t at, bool more) {
    if (text[at] == '\n') return 1;
    if (at + 1 < text.size()) return text[at + 1] == '\n' ? 2 : 1;
    return more ? 0 : 1;
}

QuotedScan scanQuoted(std::string_view text, std::size_t from, bool more) {
    QuotedScan scan{from, 0, false, false};
    std::size_t at = from;
    while (true) {
        const std::size_t quote = text.find('"', at);
        const std::size_t to = quote == std::string_view::npos ? text.size() : quote;
        for (std::size_t i = at; i < to; ++i) {
            if (!isLineEnd(text[i])) continue;
            const std::size_t length = lineEndLength(text, i, more);
            if (length == 0) {  // a CR at the end of a piece: wait for what follows
                scan.stop = i;
                return scan;
            }
            i += length - 1;
            ++scan.lines;
        }
        if (quote == std::string_view::npos) {
            scan.stop = text.size();
            return scan;
        }
        if (quote + 1 < text.size() && text[quote + 1] == '"') {
            scan.doubled = true;
            at = quote + 2;
            continue;
        }
        scan.stop = quote;
        // A quote at the end of a piece may be the first of a doubled pair.
        scan.closed = quote + 1 < text.size() || !more;
        return scan;
    }
}

}  // namespace table_text

TableReader::TableReader(std::string_view text, std::size_t firstLine)
    : text_(text), currentLine_(firstLine), recordLine_(firstLine) {}

void TableReader::skipLineEnd() {
    at_ += table_text::lineEndLength(text_, at_, false);
    ++currentLine_;
}

TableReader::Status TableReader::malformed(std::string problem) {
    problem_ = std::move(problem);
    return Status::Malformed;
}

TableReader::Status TableReader::tooLong() {
    return malformed("строка длиннее 16 МиБ; столько не бывает в таблице с результатами 16PF");
}

TableReader::Status TableReader::next(char delimiter, std::vector<std::string_view>& fields) {
    fields.clear();
    fields_ = &fields;
    raw_.clear();
    anyQuoted_ = false;
    if (delimiter != delimiter_) {
        delimiter_ = delimiter;
        endsField_ = table_text::FieldEnds(delimiter);
    }
    if (atEnd()) return Status::End;
    recordLine_ = currentLine_;
    recordStart_ = at_;
    unquoted_.clear();

    while (true) {
        const Status read =
            !atEnd() && text_[at_] == '"' ? readQuoted(fields) : readUnquoted(fields);
        if (read == Status::Malformed) return read;
        if (at_ - recordStart_ > recordLimit) return tooLong();
        if (atEnd() || text_[at_] != delimiter) {
            recordEnd_ = at_;
            reachedEnd_ = atEnd();
            lineEnd_ = {};
            if (!atEnd()) {
                skipLineEnd();
                lineEnd_ = text_.substr(recordEnd_, at_ - recordEnd_);
            }
            return Status::Record;
        }
        ++at_;  // the delimiter
    }
}

TableReader::Status TableReader::addField(std::vector<std::string_view>& fields,
                                          std::string_view field) {
    if (fields.size() == fieldLimit) {
        return malformed("в строке больше " + std::to_string(fieldLimit) +
                         " полей; столько не бывает в таблице с результатами 16PF");
    }
    fields.push_back(field);
    return Status::Record;
}

TableReader::Status TableReader::readQuoted(std::vector<std::string_view>& fields) {
    // A quoted field runs to the next lone quote.
    const std::size_t opening = at_;
    const std::size_t start = ++at_;
    const table_text::QuotedScan scan = table_text::scanQuoted(text_, at_, false);
    if (!scan.closed) {
        if (text_.size() - recordStart_ > recordLimit) return tooLong();
        return malformed("кавычка не закрыта до конца файла");
    }
    currentLine_ += scan.lines;
    at_ = scan.stop + 1;
    if (at_ - recordStart_ > recordLimit) return tooLong();
    std::string_view field = text_.substr(start, at_ - 1 - start);
    if (scan.doubled) {
        // Room for every doubled field of the record, made before the
        // first view into it, so that no view is moved.
        if (unquoted_.empty())
            unquoted_.reserve(std::min(text_.size() - recordStart_, recordLimit + 1));
        const std::size_t from = unquoted_.size();
        for (std::size_t i = 0; i < field.size(); ++i) {
            unquoted_ += field[i];
            if (field[i] == '"') ++i;  // the second of a doubled quote
        }
        field = std::string_view(unquoted_).substr(from);
    }
    // The record's fields as they stand, from its first quoted one on.
    if (!anyQuoted_) raw_.assign(fields.begin(), fields.end());
    anyQuoted_ = true;
    if (addField(fields, field) == Status::Malformed) return Status::Malformed;
    raw_.push_back(text_.substr(opening, at_ - opening));
    if (!atEnd() && text_[at_] != delimiter_ && !isLineEnd(text_[at_])) {
        recordLine_ = currentLine_;
        return malformed("после закрывающей кавычки стоит не разделитель");
    }
    return Status::Record;
}

TableReader::Status TableReader::readUnquoted(std::vector<std::string_view>& fields) {
    // The common case, kept in locals: a run of unquoted fields.
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    const table_text::FieldEnds& ends = endsField_;
    std::size_t i = at_;
    while (true) {
        const std::size_t start = i;
        i = ends.after(text_, i);
        const std::string_view field(data + start, i - start);
        if (addField(fields, field) == Status::Malformed) return Status::Malformed;
        if (anyQuoted_) raw_.push_back(field);
        const bool anotherUnquoted = i + 1 < size && data[i] == delimiter_ && data[i + 1] != '"' &&
                                     i - recordStart_ <= recordLimit;
        if (!anotherUnquoted) break;
        ++i;
    }
    at_ = i;
    return Status::Record;
}

// At the start of the text looked at, the splitter knows whether a field starts.
bool RecordSplitter::quoteOpensField(std::string_view text, std::size_t at) const {
    if (at == scanned_) return state_ == State::FieldStart;
    return table_text::quoteOpensField(text[at - 1], delimiter_);
}

namespace {

// The line feeds in [p, end): sixteen bytes a step where SSE2 is there (on
// every x86-64), which the reading thread's cutting of blocks spends most
// of its time on; byte by byte elsewhere.
std::size_t countLineFeeds(const char* p, const char* end) {
    std::size_t count = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        // Each byte lane counts up to 255 matches; then the lanes are summed.
        const std::size_t steps = std::min<std::size_t>(std::size_t(end - p) / 16, 255);
        __m128i lanes = _mm_setzero_si128();
        for (std::size_t i = 0; i < steps; ++i, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, feed));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += std::size_t(_mm_cvtsi128_si64(sums)) +
                 std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    return count + std::size_t(std::count(p, end, '\n'));
}

}  // namespace

std::size_t RecordSplitter::scan(std::string_view text, bool last) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = scanned_;
    // The usual stretch has no quote and no CR: its records end at its line
    // feeds, so the last of them is found from the back, and the lines
    // before it are counted rather than walked.
    if (state_ != State::Quoted && i < size && text.find('"', i) == std::string_view::npos &&
        text.find('\r', i) == std::string_view::npos) {
        const std::size_t lastFeed = text.rfind('\n');
        if (lastFeed != std::string_view::npos && lastFeed >= i) {
            lines_ += countLineFeeds(data + i, data + lastFeed + 1);
            recordEnd_ = lastFeed + 1;
            linesAtEnd_ = lines_;
            i = recordEnd_;
            state_ = State::FieldStart;
        }
        // What follows is a record still open.
        if (i < size) state_ = data[size - 1] == delimiter_ ? State::FieldStart : State::Unquoted;
        i = size;
    }
    while (i < size) {
        if (state_ == State::Quoted) {
            const table_text::QuotedScan quoted = table_text::scanQuoted(text, i, !last);
            lines_ += quoted.lines;
            i = quoted.stop;
            if (!quoted.closed) break;  // wait for what follows
            state_ = State::Unquoted;   // the reader judges what follows the quote
            ++i;
            continue;
        }
        // Outside quotes: on to the next line end or quote.
        const std::size_t from = i;
        while (i < size && data[i] != '\n' && data[i] != '\r' && data[i] != '"') ++i;
        if (i > from) state_ = data[i - 1] == delimiter_ ? State::FieldStart : State::Unquoted;
        if (i == size) break;
        if (data[i] == '"') {
            state_ = quoteOpensField(text, i) ? State::Quoted : State::Unquoted;
            ++i;
            continue;
        }
        const std::size_t length = table_text::lineEndLength(text, i, !last);
        if (length == 0) break;  // CR LF, or a lone CR?
        i += length;
        ++lines_;
        state_ = State::FieldStart;
        recordEnd_ = i;
        linesAtEnd_ = lines_;
    }
    scanned_ = i;
    if (last && scanned_ == size) {
        recordEnd_ = size;
        linesAtEnd_ = lines_;
    }
    return recordEnd_;
}

void RecordSplitter::cut() {
    scanned_ -= recordEnd_;
    recordEnd_ = 0;
    lines_ -= linesAtEnd_;
    linesAtEnd_ = 0;
}

char chooseDelimiter(std::string_view headerLine) {
    constexpr std::array candidates = {'\t', ';', ','};
    std::size_t best = 0, bestFields = 0;
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        TableReader reader(headerLine, 1);
        const bool read = reader.next(candidates[i], fields) == TableReader::Status::Record;
        if (read && fields.size() > bestFields) {
            best = i;
            bestFields = fields.size();
        }
    }
    return candidates[best];
}

std::string_view firstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

bool needsQuotes(std::string_view field, char delimiter) {
    return std::any_of(field.begin(), field.end(), [delimiter](char c) {
        return c == '"' || c == '\r' || c == '\n' || c == delimiter;
    });
}

void writeField(std::string& out, std::string_view field, char delimiter) {
    if (!needsQuotes(field, delimiter)) {
        out.append(field);
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void writeRecord(std::string& out, const std::vector<std::string_view>& fields, char delimiter,
                 std::string_view lineEnd) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += delimiter;
        writeField(out, fields[i], delimiter);
    }
    out.append(lineEnd);
}

}  // namespace quorvel::batch
