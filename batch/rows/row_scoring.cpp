// One row scored by the window's entry checks, or refused, and the refusal worded.

#include "row_scoring.h"

#include <algorithm>
#include <span>

#include "text_case.h"

namespace quorvel::batch {
namespace {

// Commas between the words and "или" before the last: three give "a, b или c", two "a или b", one
// stands alone.
std::string wordList(std::span<const std::string_view> words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == words.size() ? " или " : ", ") + std::string(words[i]);
    }
    return list;
}

RefusalKind kindOf(EntryRule rule) {
    switch (rule) {
        case EntryRule::Empty: return RefusalKind::Empty;
        case EntryRule::NotANumber: return RefusalKind::NotANumber;
        case EntryRule::AgeRange: return RefusalKind::AgeRange;
        case EntryRule::FactorRange: return RefusalKind::FactorRange;
    }
    return RefusalKind::NotANumber;
}

// The table's own name of the column at fault.
const std::string& headerOf(const ColumnMap& columns, std::size_t column) {
    for (std::size_t box = 0; box < entryBoxCount; ++box) {
        if (columns.entries[box] == column) return columns.entryHeaders[box];
    }
    // scoreRow() blames either an entry's column or the sex column, so one that matches no box is
    // the latter.
    return columns.sexHeader;
}

}  // namespace

// The checks run in the order width, entries, sex, and the first to fail is the only one reported:
// a row with both a bad age and an unknown sex is refused for the age.
bool scoreRow(const std::vector<std::string_view>& row, std::size_t headerWidth,
              const ColumnMap& columns, RowResult& result, ScoredEntries* sheet) {
    // result is reused from row to row, so the last row's person and message must go before any
    // early return.
    result.person.reset();
    result.error.clear();
    // The column indexes used below come from the header, so they fit the row only when the widths
    // agree.
    if (row.size() != headerWidth) {
        result.refusal = {RefusalKind::FieldCount, 0, row.size()};
        return false;
    }

    EntryViews texts;
    // The views may lead into row or into result.plainEntries, so both must stay unchanged while
    // texts is in use.
    for (std::size_t box = 0; box < entryBoxCount; ++box)
        texts[box] = plainBlanks(row[columns.entries[box]], result.plainEntries[box]);
    FactorScores& values = result.values;
    if (const std::optional<EntryError> refused = checkEntries(texts, tableEntryMark, values)) {
        // The check names the box; the refusal needs the table's column.
        result.refusal = {kindOf(refused->rule), columns.entries[std::size_t(refused->at)]};
        return false;
    }
    const std::optional<Sex> sex = parseSex(row[columns.sex]);
    if (!sex) {
        result.refusal = {RefusalKind::Sex, columns.sex};
        return false;
    }

    // Set only after every check has passed, so a person being present means the row was scored,
    // as appendResultField() relies on.
    result.person = personValues(*sex, values);
    if (sheet) {
        EntryTexts typed;
        std::copy(texts.begin(), texts.end(), typed.begin());
        *sheet = {typed, values, scorePerson(*sex, values)};
    }
    return true;
}

// Needs the same row, width and columns as the scoreRow() call that refused it, since the refusal
// holds only indexes and counts.
void wordRefusal(RowResult& result, const std::vector<std::string_view>& row,
                 std::size_t headerWidth, const ColumnMap& columns, std::string_view cellName) {
    const RowRefusal& refusal = result.refusal;
    std::string& out = result.error;
    // Handled apart and first: no column is at fault, and a short row might not have the field
    // that the code below reads.
    if (refusal.kind == RefusalKind::FieldCount) {
        out = "Число полей в строке (" + std::to_string(refusal.fields) +
              ") не совпадает с заголовком (" + std::to_string(headerWidth) + ")";
        return;
    }
    const std::string& header = headerOf(columns, refusal.column);
    switch (refusal.kind) {
        case RefusalKind::Empty: out = emptyEntryMessage; break;
        // Not a number: the message names the column as the table does.
        case RefusalKind::NotANumber: out = notANumberMessage(header); break;
        case RefusalKind::AgeRange: out = ageRangeMessage; break;
        case RefusalKind::FactorRange: out = factorRangeMessage; break;
        case RefusalKind::Sex: out = "Неизвестное значение пола"; break;
        case RefusalKind::FieldCount: break;
    }
    out += ": ";
    if (!cellName.empty()) out.append(cellName).append(", ");
    const std::string_view value = row[refusal.column];
    out += "столбец «" + header;
    // A value of blanks alone is worded as empty; any other is quoted untrimmed, as the table has
    // it.
    if (trimBlanks(value).empty()) {
        out += "» пуст";
    } else {
        out.append("», значение «").append(value).append("»");
    }
    if (refusal.kind == RefusalKind::Sex)
        out += "; ожидается " + wordList(maleWords) + " или " + wordList(femaleWords);
}

}  // namespace quorvel::batch
