// Arbitrary bytes as a table: the scorer either reports a format error or
// writes exactly one output row, of the full width, for every input row,
// and several jobs on small blocks write the same as one.

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "score_table.h"

namespace {

// Splits text into records the slow way, for counting: quotes open only at
// the start of a field, "" inside quotes is one quote, CR LF, LF and a lone
// CR end a line outside quotes, empty lines hold no record. Returns the
// field count of each record; false on broken quoting.
bool countRecords(const std::string& text, char delimiter, std::vector<std::size_t>& widths) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto lineEnd = [&](std::size_t at) { return text[at] == '\n' || text[at] == '\r'; };
    while (i < n) {
        if (lineEnd(i)) {
            ++i;
            continue;
        }
        std::size_t fields = 1;
        bool fieldStart = true;
        while (i < n) {
            const char c = text[i];
            if (fieldStart && c == '"') {
                ++i;
                while (true) {
                    if (i >= n) return false;
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    ++i;
                }
                if (i < n && text[i] != delimiter && !lineEnd(i)) return false;
                fieldStart = false;
                continue;
            }
            fieldStart = false;
            ++i;
            if (c == '\n' || c == '\r') break;
            if (c == delimiter) {
                ++fields;
                fieldStart = true;
            }
        }
        widths.push_back(fields);
    }
    return true;
}

char headerDelimiter(const std::string& table) {
    const std::string line = table.substr(0, table.find_first_of("\r\n"));
    std::array<std::size_t, 3> counts{};
    const char candidates[] = {'\t', ';', ','};
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        for (int k = 0; k < 3; ++k) counts[k] += !quoted && c == candidates[k];
    }
    int best = 0;
    for (int k = 1; k < 3; ++k) {
        if (counts[k] > counts[best]) best = k;
    }
    return candidates[best];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string table(reinterpret_cast<const char*>(data), size);
    const bool raw = size % 2 == 1;
    std::string out;
    std::ostringstream err;
    const int status = quorvel::batch::scoreTable(table, out, err, "fuzz", {.raw = raw});
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    // Several jobs on small blocks give the very same answer.
    std::string parallelOut;
    std::ostringstream parallelErr;
    const int parallelStatus =
        quorvel::batch::scoreTable(table, parallelOut, parallelErr, "fuzz",
                                   {.raw = raw, .jobs = 3, .blockSize = 1 + size % 23});
    FUZZ_CHECK(parallelStatus == status && parallelOut == out && parallelErr.str() == err.str());
    if (status == 2) {
        const std::string message = err.str();
        FUZZ_CHECK(!message.empty() && message.back() == '\n');
        FUZZ_CHECK(message.find('\n') == message.size() - 1);  // one line
        return 0;
    }
    FUZZ_CHECK(err.str().empty());
    // UTF-16 is counted in its characters, not here in bytes.
    if (table.starts_with("\xFF\xFE") || table.starts_with("\xFE\xFF")) return 0;

    // UTF-8 and Windows-1251 agree on the bytes that shape a table; a
    // byte-order mark stays in front of the output.
    const bool marked = table.starts_with("\xEF\xBB\xBF");
    if (marked) {
        table.erase(0, 3);
        FUZZ_CHECK(out.starts_with("\xEF\xBB\xBF"));
        out.erase(0, 3);
    }
    const char delimiter = headerDelimiter(table);
    std::vector<std::size_t> inputWidths, outputWidths;
    FUZZ_CHECK(countRecords(table, delimiter, inputWidths));
    FUZZ_CHECK(countRecords(out, delimiter, outputWidths));
    FUZZ_CHECK(!inputWidths.empty());
    FUZZ_CHECK(inputWidths.size() == outputWidths.size());
    // Every row at the output header's width, and what a long row holds
    // beyond its header follows.
    const std::size_t header = inputWidths[0];
    const std::size_t outputHeader = outputWidths[0];
    FUZZ_CHECK(outputHeader >= header && outputHeader <= header + (raw ? 27 : 14) + 13);
    for (std::size_t i = 1; i < inputWidths.size(); ++i) {
        const std::size_t surplus = inputWidths[i] > header ? inputWidths[i] - header : 0;
        FUZZ_CHECK(outputWidths[i] == outputHeader + surplus);
    }
    return 0;
}
