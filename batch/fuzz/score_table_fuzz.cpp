// Arbitrary bytes as a table: the scorer either reports a format error or
// writes exactly one output row, of the full width, for every input row.

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "score_table.h"

namespace {

// Splits text into records the slow way, for counting: quotes open only at
// the start of a field, "" inside quotes is one quote, empty lines hold no
// record. Returns the field count of each record; false on broken quoting.
bool countRecords(const std::string& text, char delimiter, std::vector<std::size_t>& widths) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] == '\n') {
            ++i;
            continue;
        }
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
            i += 2;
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
                if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') ++i;
                if (i < n && text[i] != delimiter && text[i] != '\n') return false;
                fieldStart = false;
                continue;
            }
            fieldStart = false;
            ++i;
            if (c == '\n') break;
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
    const std::string line = table.substr(0, table.find('\n'));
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
    std::istringstream in(table);
    std::ostringstream out, err;
    const int status = quorvel::batch::scoreTable(in, out, err, "fuzz", raw);
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    if (status == 2) {
        const std::string message = err.str();
        FUZZ_CHECK(!message.empty() && message.back() == '\n');
        FUZZ_CHECK(message.find('\n') == message.size() - 1);  // one line
        return 0;
    }
    FUZZ_CHECK(err.str().empty());

    if (table.rfind("\xEF\xBB\xBF", 0) == 0) table.erase(0, 3);
    const char delimiter = headerDelimiter(table);
    std::vector<std::size_t> inputWidths, outputWidths;
    FUZZ_CHECK(countRecords(table, delimiter, inputWidths));
    FUZZ_CHECK(countRecords(out.str(), delimiter, outputWidths));
    FUZZ_CHECK(!inputWidths.empty());
    FUZZ_CHECK(inputWidths.size() == outputWidths.size());
    const std::size_t added = raw ? 27 : 14;
    for (const std::size_t width : outputWidths) FUZZ_CHECK(width == inputWidths[0] + added);
    return 0;
}
