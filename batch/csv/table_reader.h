#pragma once

// Delimited table text: its quote and line-end rules; records read, cut into blocks, written.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::batch {

// The most a record may hold; a longer one is refused.
inline constexpr std::size_t recordLimit = std::size_t(16) << 20;
// The most fields a record may have, as many as a spreadsheet has columns;
// a wider one is refused before its fields cost more than its bytes.
inline constexpr std::size_t fieldLimit = 16384;

// The quote and line-end rules of table text, for the reader and the
// splitter alike. Outside quotes CR LF, LF and a lone CR each end a line;
// a quoted field runs to its closing quote, a doubled quote inside it
// standing for one, and line ends inside it count as lines. Text may arrive
// in pieces: with more set, what its end leaves open (a CR that a LF may
// follow, a quote that may be doubled) is left for the next piece.
namespace table_text {

// The length of the line end at text[at] (2 for CR LF, else 1), or 0 when
// more may follow a CR at the text's end and decide it.
std::size_t lineEndLength(std::string_view text, std::size_t at, bool more);

// The body of a quoted field from `from` on, just after its opening quote
// or where an earlier piece stopped.
struct QuotedScan {
    std::size_t stop;   // the closing quote, or where the text ran out
    std::size_t lines;  // line ends passed before stop
    bool closed;        // stop is the closing quote
    bool doubled;       // a doubled quote was passed
};
QuotedScan scanQuoted(std::string_view text, std::size_t from, bool more);

// A quote opens a quoted field only where a field starts: after a
// delimiter or a line end (or at the text's start); anywhere else it is a
// character of its field.
inline bool quoteOpensField(char before, char delimiter) {
    return before == delimiter || before == '\n' || before == '\r';
}

// The bytes that end an unquoted field: the delimiter and the line ends;
// with stopAtQuotes, a quote as well, for a scanner that leaves any field
// with a quote to the reader.
class FieldEnds {
   public:
    explicit FieldEnds(char delimiter, bool stopAtQuotes = false) {
        ends_['\n'] = ends_['\r'] = ends_[static_cast<unsigned char>(delimiter)] = true;
        ends_['"'] = stopAtQuotes;
    }
    // The first byte from at on that ends the field, or the text's end.
    std::size_t after(std::string_view text, std::size_t at) const {
        const char* const data = text.data();
        while (at < text.size() && !ends_[static_cast<unsigned char>(data[at])]) ++at;
        return at;
    }

   private:
    std::array<bool, 256> ends_{};
};

}  // namespace table_text

// Reads the records of a stretch of table text (whole records, as the
// splitter below cuts them) without copying fields: a field is a view into
// the text, or, for a quoted field with doubled quotes, into the reader's
// own buffer, valid until the next record. Fields may be quoted as in RFC
// 4180 (a quoted field may hold the delimiter, line ends and doubled quotes);
// outside quotes CR LF, LF and a lone CR each end a line. An empty line is a
// record of one empty field. Each field's bytes as they stand in the text,
// quotes included, are at hand as well, and so is each record's line end.
class TableReader {
   public:
    enum class Status { Record, End, Malformed };

    // firstLine: the line number of the text's first line, from 1.
    TableReader(std::string_view text, std::size_t firstLine);

    // Reads the next record into fields. On Malformed, problem() says what.
    Status next(char delimiter, std::vector<std::string_view>& fields);

    // The last record's fields as they stand in the text, quotes included
    // (valid while the fields that next() filled are left as they are).
    const std::vector<std::string_view>& rawFields() const { return anyQuoted_ ? raw_ : *fields_; }
    // The line end after the last record, as it stands (empty at the text's end).
    std::string_view lineEnd() const { return lineEnd_; }

    // The line on which the last record (or the problem) began.
    std::size_t line() const { return recordLine_; }
    // Whether the last record ran to the end of the text rather than to a
    // line end: at the end of an input whose read failed, it is cut off.
    bool reachedEnd() const { return reachedEnd_; }
    const std::string& problem() const { return problem_; }
    // The last record's text from its first field to the end of its last.
    std::string_view recordText() const {
        return text_.substr(recordStart_, recordEnd_ - recordStart_);
    }

    // The record at position() was taken by the caller up to end, its line
    // end included: the reader goes on from there, one line further.
    void skipRecord(std::size_t end) {
        at_ = end;
        ++currentLine_;
    }

    // Where the reader stands: the offset into the text and its line.
    std::size_t position() const { return at_; }
    std::size_t currentLine() const { return currentLine_; }

   private:
    bool atEnd() const { return at_ == text_.size(); }
    // The field at at_, quoted or a run of unquoted ones, into fields.
    Status readQuoted(std::vector<std::string_view>& fields);
    Status readUnquoted(std::vector<std::string_view>& fields);
    Status addField(std::vector<std::string_view>& fields, std::string_view field);
    Status malformed(std::string problem);
    Status tooLong();
    // Steps past a line end at at_, CR LF as one, and counts the line.
    void skipLineEnd();

    std::string_view text_;
    char delimiter_ = '\0';
    table_text::FieldEnds endsField_{'\0'};
    std::size_t at_ = 0;
    std::size_t currentLine_;
    std::size_t recordLine_;
    std::size_t recordStart_ = 0, recordEnd_ = 0;
    std::string_view lineEnd_;
    // Unquoted fields stand as they are read: raw_ is kept only for a
    // record with a quoted field.
    std::vector<std::string_view> raw_;
    const std::vector<std::string_view>* fields_ = nullptr;
    bool anyQuoted_ = false;
    bool reachedEnd_ = false;
    std::string unquoted_;
    std::string problem_;
};

// Finds where whole records end in table text that arrives a block at a
// time, following the reader's rules for quotes and line ends, and counts
// the lines before each cut. Text is handed in by appending to the same
// buffer; the splitter remembers how far it has looked.
class RecordSplitter {
   public:
    explicit RecordSplitter(char delimiter) : delimiter_(delimiter) {}

    // Looks at text from where it stopped last time and returns the end of
    // the last whole record seen (0 for none yet). With last set the text is
    // all there is, and its end ends a record.
    std::size_t scan(std::string_view text, bool last);

    // The lines that end before that record end.
    std::size_t linesToRecordEnd() const { return linesAtEnd_; }

    // The text up to that record end has been taken away.
    void cut();

   private:
    enum class State { FieldStart, Unquoted, Quoted };
    bool quoteOpensField(std::string_view text, std::size_t at) const;

    char delimiter_;
    State state_ = State::FieldStart;
    std::size_t scanned_ = 0;
    std::size_t lines_ = 0;       // lines ending in text[0, scanned_)
    std::size_t recordEnd_ = 0;   // the last whole record's end
    std::size_t linesAtEnd_ = 0;  // lines ending before recordEnd_
};

// The most frequent of tab, ';' and ',' in a header line (tab first, then
// ';', on a tie), counted as the reader reads the line: outside quoted
// fields, and not at all in a line that delimiter leaves malformed.
char chooseDelimiter(std::string_view headerLine);

// The first line of text, without its line end.
std::string_view firstLine(std::string_view text);

// Whether a field must be quoted: it holds the delimiter, a quote or a line end.
bool needsQuotes(std::string_view field, char delimiter);

// Appends one field, quoted only where it needs it (it holds the delimiter,
// a quote or a line end).
void writeField(std::string& out, std::string_view field, char delimiter);

// Appends one record of such fields, then the line end.
void writeRecord(std::string& out, const std::vector<std::string_view>& fields, char delimiter,
                 std::string_view lineEnd = "\n");

}  // namespace quorvel::batch
