#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace quorvel::batch {

// Reads a delimited table one record at a time, so memory does not grow with
// the number of rows. Fields may be quoted as in RFC 4180 (a quoted field may
// hold the delimiter, line ends and doubled quotes); lines end in LF or CRLF;
// a UTF-8 byte-order mark at the start is skipped; empty lines are skipped.
class TableReader {
   public:
    enum class Status { Record, End, Malformed };

    explicit TableReader(std::istream& in);

    // The first line, read ahead and handed back to the reader, so the
    // delimiter can be chosen before any record is parsed. Empty at the end.
    std::string peekFirstLine();

    // Reads the next record into fields. On Malformed, problem() says what.
    Status next(char delimiter, std::vector<std::string>& fields);

    // The line on which the last record (or the problem) began, from 1.
    std::size_t line() const { return recordLine_; }
    const std::string& problem() const { return problem_; }

   private:
    int get();
    int peek();

    std::streambuf& in_;
    std::string pending_;  // read-ahead, handed out before the stream
    std::size_t pendingPos_ = 0;
    std::size_t currentLine_ = 1;
    std::size_t recordLine_ = 1;
    std::string problem_;
};

// The most frequent of tab, ';' and ',' in a header line (tab first, then
// ';', on a tie), counted outside quotes.
char chooseDelimiter(const std::string& headerLine);

// Writes one record, quoting a field only where it needs it.
void writeRecord(std::ostream& out, const std::vector<std::string>& fields, char delimiter);

}  // namespace quorvel::batch
