#include "score_table.h"

#include <string_view>
#include <vector>

#include "row_scoring.h"
#include "table_reader.h"

namespace quorvel::batch {
namespace {

int fail(std::ostream& err, const std::string& where, const std::string& message) {
    err << "quorvel-score: " << where << ": " << message << '\n';
    return exitFormatError;
}

}  // namespace

int scoreTable(std::istream& in, std::ostream& out, std::ostream& err, const std::string& name,
               bool raw) {
    TableReader reader(in);
    const char delimiter = chooseDelimiter(reader.peekFirstLine());
    // With ',' as the delimiter only '.' can mark decimals.
    const std::string_view decimalMark = delimiter == ',' ? "." : ",";

    std::vector<std::string> header;
    TableReader::Status status = reader.next(delimiter, header);
    if (status == TableReader::Status::End)
        return fail(err, name, "файл пуст, нет строки заголовка");
    if (status == TableReader::Status::Malformed) {
        return fail(err, name + ":" + std::to_string(reader.line()), reader.problem());
    }
    const auto mapped = mapColumns(header);
    if (const auto* error = std::get_if<std::string>(&mapped)) {
        return fail(err, name + ":" + std::to_string(reader.line()), *error);
    }
    const ColumnMap& columns = std::get<ColumnMap>(mapped);
    const std::size_t headerWidth = header.size();

    std::vector<std::string> outputHeader = header;
    for (std::string& column : resultHeader(raw)) outputHeader.push_back(std::move(column));
    writeRecord(out, outputHeader, delimiter);

    bool allScored = true;
    std::vector<std::string> row, added;
    while ((status = reader.next(delimiter, row)) == TableReader::Status::Record) {
        allScored = scoreRow(row, headerWidth, columns, decimalMark, raw, added) && allScored;
        // A row of the wrong width keeps the header's columns, so the
        // results stay under their names.
        row.resize(headerWidth);
        row.insert(row.end(), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
        writeRecord(out, row, delimiter);
    }
    out.flush();
    if (status == TableReader::Status::Malformed) {
        return fail(err, name + ":" + std::to_string(reader.line()), reader.problem());
    }
    if (!out) return fail(err, name, "не удалось записать результат");
    return allScored ? exitScored : exitSomeRefused;
}

}  // namespace quorvel::batch
