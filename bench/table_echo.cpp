// The floors for quorvel-score: reads a table's records and writes them
// back, with the same input, block cutting, reader and writer, and no
// scoring; with --split, only finds where the records end.

#include <unistd.h>

#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "table_reader.h"
#include "text_stream.h"

int main(int argc, char** argv) {
    const bool splitOnly = argc > 1 && std::string_view(argv[1]) == "--split";
    using namespace quorvel::batch;
    FileSource source(STDIN_FILENO);
    FileSink sink(STDOUT_FILENO);
    TextInput input(source);
    TextOutput output(sink, input.sniffed().encoding);
    std::string text;
    while (text.find('\n') == std::string::npos && input.nextBlock(text)) {
    }
    const char delimiter = chooseDelimiter(firstLine(text));
    RecordSplitter splitter(delimiter);
    std::vector<std::string_view> fields;
    std::string out;
    std::size_t line = 1;
    bool ended = false;
    while (!ended || !text.empty()) {
        if (!ended && text.size() < (std::size_t(256) << 10)) {
            ended = !input.nextBlock(text);
            continue;
        }
        const std::size_t end = splitter.scan(text, ended);
        if (end == 0) {
            ended = !input.nextBlock(text) || ended;
            continue;
        }
        TableReader reader(std::string_view(text).substr(0, splitOnly ? 0 : end), line);
        while (reader.next(delimiter, fields) == TableReader::Status::Record) {
            // As the scorer writes its rows: as they stand, with their line ends.
            out.append(reader.recordText());
            out.append(reader.lineEnd());
        }
        output.append(out);
        out.clear();
        line += splitter.linesToRecordEnd();
        splitter.cut();
        text.erase(0, end);
    }
    return output.flush() ? 0 : 1;
}
