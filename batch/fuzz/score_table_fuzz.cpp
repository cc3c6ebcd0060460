// Arbitrary bytes as a table: the scorer either reports a format error in
// one line or writes one output line for every input line, and several jobs
// on small blocks write the same as one.

#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "score_table.h"

namespace {

// The records of quote-free text: CR LF, LF and a lone CR each end one, and
// an empty line is one too.
std::size_t countLines(const std::string& text) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n' || i + 1 == text.size()) ++lines;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string table(reinterpret_cast<const char*>(data), size);
    const bool raw = size % 2 == 1;
    std::string out;
    quorvel::batch::StringErrors err;
    const int status = quorvel::batch::scoreTable(table, out, err, "fuzz", {.raw = raw});
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    // Several jobs on small blocks give the very same answer, and so does
    // every row taken the general way, without the plain-row shortcut.
    std::string parallelOut;
    quorvel::batch::StringErrors parallelErr;
    const int parallelStatus =
        quorvel::batch::scoreTable(table, parallelOut, parallelErr, "fuzz",
                                   {.raw = raw, .jobs = 3, .blockSize = 1 + size % 23});
    FUZZ_CHECK(parallelStatus == status && parallelOut == out && parallelErr.str() == err.str());
    std::string generalOut;
    quorvel::batch::StringErrors generalErr;
    const int generalStatus = quorvel::batch::scoreTable(table, generalOut, generalErr, "fuzz",
                                                         {.raw = raw, .plainRowShortcut = false});
    FUZZ_CHECK(generalStatus == status && generalOut == out && generalErr.str() == err.str());
    if (status == 2) {
        const std::string& message = err.str();
        FUZZ_CHECK(!message.empty() && message.back() == '\n');
        FUZZ_CHECK(message.find('\n') == message.size() - 1);  // one line
        return 0;
    }
    // Otherwise nothing on standard error but, for a last line without its
    // line end, one warning.
    const std::string& warning = err.str();
    FUZZ_CHECK(warning.empty() || (warning.find("предупреждение") != std::string::npos &&
                                   warning.find('\n') == warning.size() - 1));
    // UTF-16 is counted in its characters, not here in bytes.
    if (table.starts_with("\xFF\xFE") || table.starts_with("\xFE\xFF")) return 0;

    // UTF-8 and Windows-1251 agree on the bytes that shape a table; a
    // byte-order mark stays in front of the output.
    if (table.starts_with("\xEF\xBB\xBF")) {
        table.erase(0, 3);
        FUZZ_CHECK(out.starts_with("\xEF\xBB\xBF"));
        out.erase(0, 3);
    }
    // One output line for every input line, whatever they hold, where no
    // quote can join lines into one record.
    if (table.find('"') == std::string::npos) FUZZ_CHECK(countLines(out) == countLines(table));
    return 0;
}
