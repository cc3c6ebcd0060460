#include "score_table.h"

#include <vector>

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

}  // namespace

int scoreTable(ByteSource& source, ByteSink& sink, std::ostream& err, const std::string& name,
               bool raw) {
    TextInput input(source);
    if (!input.sniffed().refusal.empty()) return fail(err, name, input.sniffed().refusal);
    TextOutput output(sink, input.sniffed().encoding);
    TableReader reader(input);
    const auto at = [&](std::size_t line) { return name + ":" + std::to_string(line); };
    // What went wrong with the input, once every row before it is out.
    const auto inputProblem = [&](TableReader::Status status) {
        if (!output.flush()) return fail(err, name, output.failure());
        if (status == TableReader::Status::Malformed)
            return fail(err, at(reader.line()), reader.problem());
        return fail(err, at(reader.line()), input.failure() + "; строки до этой записаны");
    };

    const char delimiter = chooseDelimiter(reader.peekFirstLine());
    std::vector<std::string> header;
    TableReader::Status status = reader.next(delimiter, header);
    if (status == TableReader::Status::End && input.failure().empty()) {
        return fail(err, name, "файл пуст, нет строки заголовка");
    }
    if (status != TableReader::Status::Record) return inputProblem(status);
    const auto mapped = mapColumns(header);
    if (const auto* error = std::get_if<std::string>(&mapped)) {
        return fail(err, at(reader.line()), *error);
    }
    const ColumnMap& columns = std::get<ColumnMap>(mapped);
    const std::size_t headerWidth = header.size();
    const ResultLayout layout = layOut(header, raw);
    writeRecord(output, layout.header, delimiter);

    bool allScored = true;
    std::vector<std::string> row, added;
    while (!output.failed() &&
           (status = reader.next(delimiter, row)) == TableReader::Status::Record) {
        if (reader.reachedEnd() && !input.failure().empty()) break;  // cut off by the failed read
        allScored = scoreRow(row, headerWidth, columns, layout.raw, added) && allScored;
        // The results stay under their names: a short row is filled out to
        // the header's width, and what a long row holds beyond it follows
        // the result columns.
        std::vector<std::string> surplus;
        if (row.size() > headerWidth) {
            surplus.assign(std::make_move_iterator(row.begin() + std::ptrdiff_t(headerWidth)),
                           std::make_move_iterator(row.end()));
        }
        row.resize(headerWidth);
        row.resize(layout.header.size());
        for (std::size_t i = 0; i < layout.places.size(); ++i) {
            for (const std::size_t place : layout.places[i]) {
                row[place] = i < added.size() ? added[i] : std::string();
            }
        }
        row.insert(row.end(), std::make_move_iterator(surplus.begin()),
                   std::make_move_iterator(surplus.end()));
        writeRecord(output, row, delimiter);
    }
    if (output.failed() || !output.flush()) return fail(err, name, output.failure());
    if (status == TableReader::Status::Malformed || !input.failure().empty()) {
        return inputProblem(status);
    }
    return allScored ? exitScored : exitSomeRefused;
}

int scoreTable(std::string_view input, std::string& output, std::ostream& err,
               const std::string& name, bool raw) {
    StringSource source(input);
    StringSink sink;
    const int status = scoreTable(source, sink, err, name, raw);
    output += sink.bytes();
    return status;
}

}  // namespace quorvel::batch
