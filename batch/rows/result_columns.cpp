// The result columns: their names, where each goes, what each holds for a row.

#include "result_columns.h"

#include <algorithm>
#include <charconv>

#include "display_score.h"
#include "row_scoring.h"
#include "table_reader.h"
#include "text_case.h"

namespace quorvel::batch {
namespace {

// The order matters beyond looks: resultColumnCount() cuts the list at the first Raw column, so a
// column wanted in every run must be pushed before the "_raw" ones, and one wanted only with raw
// values after them.
std::vector<ResultColumn> makeResultColumns() {
    std::vector<ResultColumn> columns;
    std::vector<std::string> scales;
    for (const auto* set : {&menScales, &womenScales}) {
        for (const ProfileScale& scale : *set) scales.emplace_back(scale.id);
    }
    for (std::size_t i = 0; i < scales.size(); ++i)
        columns.push_back({scales[i], ResultKind::Shown, i});
    columns.push_back({"Psex", ResultKind::Verdict});
    columns.push_back({"error", ResultKind::Error});
    for (std::size_t i = 0; i < scales.size(); ++i)
        columns.push_back({scales[i] + "_raw", ResultKind::Raw, i});
    columns.push_back({"Psex_index", ResultKind::Index});
    return columns;
}

// Where the column of that kind (and scale) stands among the result columns.
std::size_t place(ResultKind kind, std::size_t scale = 0) {
    const std::vector<ResultColumn>& columns = resultColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].kind == kind && columns[i].scale == scale) return i;
    }
    // One past the end when no column matches.
    return columns.size();
}

// Seventeen significant digits are enough for any double to be read back unchanged. The longest
// such text, with sign, point and a three-digit exponent, takes 24 characters, so the 40 here
// always suffice. to_chars ignores the locale and writes '.', which is then swapped for the mark.
void appendRawText(std::string& out, double value, char mark) {
    char text[40];
    const auto end =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 17);
    std::replace(std::begin(text), end.ptr, '.', mark);
    out.append(text, end.ptr);
}

}  // namespace

const std::vector<ResultColumn>& resultColumns() {
    // Built on the first call, which is safe from several threads, and kept to the program's end,
    // so references to it stay valid.
    static const std::vector<ResultColumn> columns = makeResultColumns();
    return columns;
}

std::size_t resultColumnCount(bool raw) {
    // The index of the first raw column is also the number of columns before it: 6 + 6 scales,
    // Psex and error make 14.
    static const std::size_t withoutRaw = place(ResultKind::Raw, 0);
    return raw ? resultColumns().size() : withoutRaw;
}

std::vector<std::string> resultHeader(bool raw) {
    std::vector<std::string> header;
    for (std::size_t i = 0; i < resultColumnCount(raw); ++i)
        header.push_back(resultColumns()[i].name);
    return header;
}

ResultLayout layOut(const std::vector<std::string>& header, bool raw) {
    // All names are looked up, raw ones too, but only the first requested ones may be added below.
    // A raw column that is neither asked for nor in the table keeps an empty list of places.
    const std::vector<std::string> names = resultHeader(true);
    const std::size_t requested = resultHeader(raw).size();
    // Columns of an earlier run, raw ones too, are filled anew.
    ResultLayout layout{.places = std::vector<std::vector<std::size_t>>(names.size()),
                        .header = header};
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string name = foldForMatching(header[column]);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A name met twice in the table gets both places, so neither copy keeps old values.
            if (name == foldForMatching(names[i])) layout.places[i].push_back(column);
        }
    }
    // With the header "id", "FM2" and no raw values, FM2 stays at 1, FM1 goes to 2, FM3 to 3 and
    // so on, and added ends at 13.
    for (std::size_t i = 0; i < requested; ++i) {
        if (!layout.places[i].empty()) continue;
        layout.places[i].push_back(layout.header.size());
        layout.header.push_back(names[i]);
        ++layout.added;
    }
    return layout;
}

const double* scaleValue(const PersonValues& person, std::size_t scale) {
    // A woman's raw values start at scale 6: scale 8 gives raw[2], scale 2 gives null. The pointer
    // leads into person and lives no longer than it.
    const std::size_t first = person.sex == Sex::Male ? 0 : menScales.size();
    return scale >= first && scale < first + person.raw.size() ? &person.raw[scale - first]
                                                               : nullptr;
}

bool mayNeedQuotes(const ResultColumn& column, char rawMark, char delimiter) {
    const auto holds = [delimiter](std::string_view characters) {
        return characters.find(delimiter) != std::string_view::npos;
    };
    switch (column.kind) {
        case ResultKind::Shown: return holds("0123456789-");
        case ResultKind::Raw:
        // The '.' is listed even when rawMark replaces it. A needless yes costs only a look at
        // each field, while a wrong no would let a delimiter into a field unquoted.
        case ResultKind::Index: return holds("0123456789+-.e") || delimiter == rawMark;
        case ResultKind::Verdict:
            return needsQuotes(maleProfileVerdict, delimiter) ||
                   needsQuotes(femaleProfileVerdict, delimiter);
        // The refusal quotes the table's own header and value, which may hold any character.
        case ResultKind::Error: return true;
    }
    return true;
}

void appendResultField(std::string& out, const RowResult& result, const ResultColumn& column,
                       char rawMark, char delimiter, bool checkQuotes) {
    // out may already hold earlier fields, so the quoting below looks only at what is appended
    // from here on.
    const std::size_t from = out.size();
    if (column.kind == ResultKind::Error) {
        out += result.error;
    } else if (result.person) {
        const PersonValues& person = *result.person;
        const double* const value = scaleValue(person, column.scale);
        switch (column.kind) {
            case ResultKind::Shown:
                if (value) appendDisplayScore(out, *value);
                break;
            case ResultKind::Raw:
                if (value) appendRawText(out, *value, rawMark);
                break;
            case ResultKind::Verdict: out += person.psychological.verdict; break;
            case ResultKind::Index: appendRawText(out, person.psychological.index, rawMark); break;
            case ResultKind::Error: break;
        }
    }
    if (checkQuotes && needsQuotes(std::string_view(out).substr(from), delimiter)) {
        // The field is copied before out is cut back, because writeField() writes into the same
        // string that a view would point to.
        const std::string field = out.substr(from);
        out.resize(from);
        writeField(out, field, delimiter);
    }
}

}  // namespace quorvel::batch
