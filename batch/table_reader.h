#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "text_stream.h"

namespace quorvel::batch {

// Reads a delimited table one record at a time, so memory does not grow with
// the number of rows. Fields may be quoted as in RFC 4180 (a quoted field may
// hold the delimiter, line ends and doubled quotes); outside quotes CR LF, LF
// and a lone CR each end a line; empty lines are skipped. A record may not
// exceed recordLimit bytes.
class TableReader {
   public:
    enum class Status { Record, End, Malformed };
    static constexpr std::size_t recordLimit = std::size_t(16) << 20;

    explicit TableReader(TextInput& in);

    // The first line, read ahead and handed back to the reader, so the
    // delimiter can be chosen before any record is parsed. Empty at the end.
    std::string peekFirstLine();

    // Reads the next record into fields. On Malformed, problem() says what.
    Status next(char delimiter, std::vector<std::string>& fields);

    // The line on which the last record (or the problem) began, from 1.
    std::size_t line() const { return recordLine_; }
    // Whether the last record ran to the end of the input rather than to a
    // line end: after a failed read, such a record is cut off.
    bool reachedEnd() const { return reachedEnd_; }
    const std::string& problem() const { return problem_; }

   private:
    int get();
    int peek();
    // Takes the LF of a CR LF pair; counts the line.
    void endLine(int c);

    TextInput& in_;
    std::string pending_;  // read-ahead, handed out before the stream
    std::size_t pendingPos_ = 0;
    std::size_t currentLine_ = 1;
    std::size_t recordLine_ = 1;
    bool reachedEnd_ = false;
    std::string problem_;
};

// The most frequent of tab, ';' and ',' in a header line (tab first, then
// ';', on a tie), counted outside quotes.
char chooseDelimiter(const std::string& headerLine);

// Writes one record, quoting a field only where it needs it.
void writeRecord(TextOutput& out, const std::vector<std::string>& fields, char delimiter);

}  // namespace quorvel::batch
