/*
 * Scores table rows one at a time and writes the results as fields of a delimited table. The
 * header is mapped first, since scoreRow picks its cells by the positions that mapColumns found;
 * each row then goes through a width check, the check of its entries and the reading of its sex
 * before it is scored. The outcome stays in a RowResult that can be reused for the next row, and
 * appendResultField reads it one column at a time. One fixed list of result columns, built on
 * first use, decides the header and how many columns a run adds.
 */
#include "row_scoring.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "display_score.h"
#include "entry_checks.h"
#include "number_text.h"
#include "table_reader.h"
#include "text_case.h"
#include "workbook_cells.h"

namespace quorvel::batch {
namespace {

// The raw columns repeat the scale numbers of the shown ones, so FW1 and FW1_raw both carry scale
// 6 and scaleValue serves either. Psex, error and Psex_index keep the default scale 0, which place
// relies on when it is asked for a kind alone.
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
    // No such column: the count itself, one past the last valid index.
    return columns.size();
}

// Slots 0..16 are the entry boxes, slot 17 the sex.
constexpr std::size_t sexSlot = entryBoxCount;

std::string columnName(std::size_t slot) {
    if (slot == sexSlot) return "sex";
    if (slot == 0) return "age";
    return std::string(entryBoxNames[slot]);
}

// What a Russian table calls the column, where it has a name of its own.
std::string_view russianName(std::size_t slot) {
    if (slot == sexSlot) return "Пол";
    if (slot == 0) return "Возраст";
    return {};
}

// A factor's letter typed on a Russian keyboard: the Cyrillic letters that
// look like Latin ones, folded, made Latin.
std::string latinLookalikes(std::string folded) {
    static constexpr std::pair<std::string_view, char> lookalikes[] = {
        {"а", 'a'}, {"в", 'b'}, {"с", 'c'}, {"е", 'e'}, {"н", 'h'}, {"м", 'm'}, {"о", 'o'}};
    for (const auto& [cyrillic, latin] : lookalikes) {
        // Each Cyrillic letter is two bytes in UTF-8 and shrinks to one, and every pass removes
        // one occurrence, so the search comes to an end.
        for (auto at = folded.find(cyrillic); at != std::string::npos; at = folded.find(cyrillic))
            folded.replace(at, cyrillic.size(), 1, latin);
    }
    return folded;
}

// Whether a header cell names the column of that slot.
bool names(std::string_view cell, std::size_t slot) {
    const std::string folded = foldForMatching(cell);
    if (slot == sexSlot) return folded == "sex" || folded == "пол";
    if (slot == 0) return folded == "age" || folded == "возраст";
    // Both sides are folded, but only the table's side has its Cyrillic letters swapped: a header
    // of Cyrillic С becomes Latin c and meets the folded C. Age and sex have returned above, so
    // their Russian names are compared unswapped.
    return latinLookalikes(folded) == foldForMatching(entryBoxNames[slot]);
}

// The columns of each slot that a header has.
std::array<std::vector<std::size_t>, entryBoxCount + 1> findColumns(
    const std::vector<std::string>& header) {
    std::array<std::vector<std::size_t>, entryBoxCount + 1> found;
    for (std::size_t column = 0; column < header.size(); ++column) {
        for (std::size_t slot = 0; slot < found.size(); ++slot) {
            if (names(header[column], slot)) found[slot].push_back(column);
        }
    }
    return found;
}

void appendRawText(std::string& out, double value, char mark) {
    char text[40];
    // Seventeen significant digits bring a finite double back exactly when read again, at the
    // price of texts such as 0.10000000000000001 for 0.1. The longest, with sign, point and
    // exponent, takes 24 characters, so the 40 hold it and the error code is not looked at.
    const auto end =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 17);
    std::replace(std::begin(text), end.ptr, '.', mark);
    out.append(text, end.ptr);
}

std::string fieldCountMessage(std::size_t fields, std::size_t headerWidth) {
    return "Число полей в строке (" + std::to_string(fields) + ") не совпадает с заголовком (" +
           std::to_string(headerWidth) + ")";
}

// The cell a refusal is about: in a workbook, where it stands, then its
// column by the table's name and its value.
std::string cell(const std::string& column, std::string_view value, const CellPlace* place,
                 std::size_t index) {
    const std::string where =
        place ? ": " + cellName(place->sheet, index, place->row) + ", столбец «" : ": столбец «";
    if (trimBlanks(value).empty()) return where + column + "» пуст";
    return where + column + "», значение «" + std::string(value) + "»";
}

// The window's message for a refused row, and the cell it is about: the
// first empty entry, the age, the first factor out of range, or the text
// that is not a number.
std::string refusal(const EntryError& refused, const EntryViews& texts, const ColumnMap& columns,
                    const CellPlace* place) {
    const auto about = [&](std::size_t box) {
        return cell(columns.entryHeaders[box], texts[box], place, columns.entries[box]);
    };
    if (refused.message == emptyEntryMessage) {
        // The message alone does not say which entry it means, so the texts are searched again;
        // the first empty one is named even if others are empty too.
        const auto empty = std::find_if(texts.begin(), texts.end(),
                                        [](std::string_view text) { return text.empty(); });
        return refused.message + about(std::size_t(empty - texts.begin()));
    }
    if (refused.message == ageRangeMessage) return refused.message + about(0);
    if (refused.message == factorRangeMessage) {
        // The factors are parsed again, with the same decimal mark as in the check, to find the
        // first one outside 1 to 10: 10 itself is in range, 10,5 is named.
        for (const EntryBox box : factorBoxes) {
            const std::optional<double> value =
                parseDecimal(texts[std::size_t(box)], tableEntryMark);
            if (value && (*value < 1 || *value > 10))
                return refused.message + about(std::size_t(box));
        }
    }
    // Not a number: the message names the column as the table does.
    const std::size_t box = static_cast<std::size_t>(refused.focus);
    return notANumberMessage(columns.entryHeaders[box]) + about(box);
}

std::string wordList(std::span<const std::string_view> words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == words.size() ? " или " : ", ") + std::string(words[i]);
    }
    return list;
}

}  // namespace

std::variant<ColumnMap, std::string> mapColumns(const std::vector<std::string>& header) {
    const auto found = findColumns(header);
    std::string missing, repeated;
    for (std::size_t slot = 0; slot < found.size(); ++slot) {
        if (found[slot].size() == 1) continue;
        std::string& list = found[slot].empty() ? missing : repeated;
        list += (list.empty() ? "" : ", ") + columnName(slot);
        if (found[slot].empty() && !russianName(slot).empty())
            list += " (" + std::string(russianName(slot)) + ")";
    }
    // Missing columns are reported first, so a header with both faults hears of its repeats only
    // once nothing is missing.
    if (!missing.empty()) return "нет столбцов: " + missing;
    if (!repeated.empty()) return "столбцы повторяются: " + repeated;

    ColumnMap map;
    map.sex = found[sexSlot][0];
    map.sexHeader = trimBlanks(header[map.sex]);
    for (std::size_t slot = 0; slot < entryBoxCount; ++slot) {
        map.entries[slot] = found[slot][0];
        map.entryHeaders[slot] = trimBlanks(header[found[slot][0]]);
    }
    return map;
}

std::size_t requiredColumnsNamed(const std::vector<std::string>& header) {
    const auto found = findColumns(header);
    return std::size_t(std::count_if(found.begin(), found.end(),
                                     [](const auto& columns) { return !columns.empty(); }));
}

std::optional<Sex> sexAsListed(std::string_view text) {
    if (std::find(std::begin(maleWords), std::end(maleWords), text) != std::end(maleWords))
        return Sex::Male;
    if (std::find(std::begin(femaleWords), std::end(femaleWords), text) != std::end(femaleWords))
        return Sex::Female;
    return std::nullopt;
}

std::optional<Sex> parseSex(std::string_view text) {
    // Most tables spell it one way as listed: no folding needed.
    if (const std::optional<Sex> listed = sexAsListed(text)) return listed;
    // The listed words are folded as well, because some of them, such as M and F, are not in
    // folded form.
    const std::string folded = foldForMatching(text);
    for (const std::string_view word : maleWords) {
        if (folded == foldForMatching(word)) return Sex::Male;
    }
    for (const std::string_view word : femaleWords) {
        if (folded == foldForMatching(word)) return Sex::Female;
    }
    return std::nullopt;
}

std::variant<std::size_t, std::string> sheetIdColumn(const std::vector<std::string>& header,
                                                     const std::string& wanted) {
    for (std::size_t column = 0; column < header.size(); ++column) {
        // The first match wins, so a repeated name is not refused here as it is by mapColumns.
        if (foldForMatching(header[column]) == foldForMatching(wanted)) return column;
    }
    std::string names;
    for (const std::string& name : header) names += (names.empty() ? "" : ", ") + name;
    return "нет столбца \"" + wanted + "\" для --sheet-id; столбцы таблицы: " + names;
}

const std::vector<ResultColumn>& resultColumns() {
    static const std::vector<ResultColumn> columns = makeResultColumns();
    return columns;
}

std::size_t resultColumnCount(bool raw) {
    // The raw columns close the list, so the index of the first raw one is also the count of those
    // before it: 12 scales, Psex and error make 14, against 27 with the raw ones and Psex_index.
    static const std::size_t withoutRaw = place(ResultKind::Raw, 0);
    return raw ? resultColumns().size() : withoutRaw;
}

std::vector<std::string> resultHeader(bool raw) {
    std::vector<std::string> header;
    for (std::size_t i = 0; i < resultColumnCount(raw); ++i)
        header.push_back(resultColumns()[i].name);
    return header;
}

bool scoreRow(const std::vector<std::string_view>& row, std::size_t headerWidth,
              const ColumnMap& columns, RowResult& result, form::SheetSubject* sheet,
              const CellPlace* place) {
    // result is kept from row to row: without this a refused row would still hold the last person,
    // and a scored one the last error.
    result.person.reset();
    result.error.clear();
    // This must come before any cell is read: the mapped positions lie below the header's width,
    // and only a row of that width is sure to have them.
    if (row.size() != headerWidth) {
        result.error = fieldCountMessage(row.size(), headerWidth);
        return false;
    }

    EntryViews texts;
    // A text may be a view into plainEntries, so that room must stay unchanged until the row is
    // finished with.
    for (std::size_t box = 0; box < entryBoxCount; ++box)
        texts[box] = plainBlanks(row[columns.entries[box]], result.plainEntries[box]);
    FactorScores& values = result.values;
    // The entries are checked before the sex, so a row wrong in both is refused for its entry.
    if (const std::optional<EntryError> refused = checkEntries(texts, tableEntryMark, values)) {
        result.error = refusal(*refused, texts, columns, place);
        return false;
    }
    const std::string_view sexText = row[columns.sex];
    const std::optional<Sex> sex = parseSex(sexText);
    if (!sex) {
        result.error = "Неизвестное значение пола" +
                       cell(columns.sexHeader, sexText, place, columns.sex) + "; ожидается " +
                       wordList(maleWords) + " или " + wordList(femaleWords);
        return false;
    }

    result.person = personValues(*sex, values);
    // sheet is written only for a scored row; after a refusal it still holds what it held before.
    if (sheet) {
        EntryTexts typed;
        std::copy(texts.begin(), texts.end(), typed.begin());
        *sheet = {typed, values, scorePerson(*sex, values)};
    }
    return true;
}

const double* scaleValue(const PersonValues& person, std::size_t scale) {
    // A woman's scales start after the men's, so scale 8 is raw[2] for her and null for a man. The
    // lower bound is tested before the subtraction, which is unsigned and would wrap. The pointer
    // leads into person and lasts no longer than it.
    const std::size_t first = person.sex == Sex::Male ? 0 : menScales.size();
    return scale >= first && scale < first + person.raw.size() ? &person.raw[scale - first]
                                                               : nullptr;
}

bool mayNeedQuotes(const ResultColumn& column, char rawMark, char delimiter) {
    const auto holds = [delimiter](std::string_view characters) {
        return characters.find(delimiter) != std::string_view::npos;
    };
    // With ';' as the delimiter no numeric column can need quotes unless ';' is also the raw mark;
    // with ',' the raw ones can only when ',' is their decimal mark too. An error text can quote a
    // cell's own value, so it may hold the delimiter.
    switch (column.kind) {
        case ResultKind::Shown: return holds("0123456789-");
        case ResultKind::Raw:
        case ResultKind::Index: return holds("0123456789+-.e") || delimiter == rawMark;
        case ResultKind::Verdict:
            return needsQuotes(maleProfileVerdict, delimiter) ||
                   needsQuotes(femaleProfileVerdict, delimiter);
        case ResultKind::Error: return true;
    }
    return true;
}

void appendResultField(std::string& out, const RowResult& result, const ResultColumn& column,
                       char rawMark, char delimiter, bool checkQuotes) {
    const std::size_t from = out.size();
    // A refused row has no person, so its columns other than the error stay empty; a scored row's
    // error is the empty text scoreRow left.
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
        // The field is copied before out is cut back to its start, since writeField appends the
        // quoted form in its place.
        const std::string field = out.substr(from);
        out.resize(from);
        writeField(out, field, delimiter);
    }
}

}  // namespace quorvel::batch
