#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "factor_scores.h"
#include "person_scores.h"
#include "result_sheet.h"

namespace quorvel::batch {

// Where the sex and the seventeen entries stand in a table's rows, and the
// table's own names for the entries' columns.
struct ColumnMap {
    std::size_t sex = 0;
    std::array<std::size_t, entryBoxCount> entries{};
    std::array<std::string, entryBoxCount> entryHeaders{};
    std::string sexHeader;
};

// Finds the required columns by name (case and surrounding spaces ignored;
// "пол" and "возраст" stand for "sex" and "age"; a factor's letter typed on
// a Russian keyboard, А В С Е Н М О, stands for its Latin twin). The error
// names every missing or repeated column, the missing ones also as a
// Russian table would name them.
std::variant<ColumnMap, std::string> mapColumns(const std::vector<std::string>& header);

// The column named for the result sheets' codes (--sheet-id), found as the
// required columns are; or the message naming the header's columns.
std::variant<std::size_t, std::string> sheetIdColumn(const std::vector<std::string>& header,
                                                     const std::string& wanted);

// How many of the required columns a header line names: where nothing maps,
// the line with the most is the one that looks like the header.
std::size_t requiredColumnsNamed(const std::vector<std::string>& header);

// The spellings of each sex, case and surrounding blanks ignored.
inline constexpr std::string_view maleWords[] = {"M",    "male",    "м",      "муж",
                                                 "муж.", "мужской", "мужчина"};
inline constexpr std::string_view femaleWords[] = {"F",    "female",  "ж",      "жен",
                                                   "жен.", "женский", "женщина"};
std::optional<Sex> parseSex(std::string_view text);
// The same for a text spelt exactly as listed, without folding: most tables'.
std::optional<Sex> sexAsListed(std::string_view text);

// What a result column holds.
enum class ResultKind { Shown, Verdict, Error, Raw, Index };

// One result column: its name and what it holds (for a scale's columns,
// which scale: 0..5 the men's, 6..11 the women's).
struct ResultColumn {
    std::string name;
    ResultKind kind;
    std::size_t scale = 0;
};

// Every result column in the order they are added: FM1..FM6, FW1..FW6,
// Psex, error, then the raw ones: FM1_raw..FW6_raw and Psex_index.
const std::vector<ResultColumn>& resultColumns();

// How many of them a run adds: without raw values, those before the first raw one.
std::size_t resultColumnCount(bool raw);

// The result header of a run: the names of its result columns.
std::vector<std::string> resultHeader(bool raw);

// The decimal mark a table's numbers are read with besides '.', whatever
// the table's delimiter (in a ','-table only a quoted field holds it).
inline constexpr std::string_view tableEntryMark = ",";

// What scoring one row gave: the person's values, or the refusal.
struct RowResult {
    std::optional<PersonValues> person;
    std::string error;  // for a refused row: the message and the cell it is about
    // The row's entries as numbers, and room for entries whose no-break
    // spaces are made plain: kept from row to row.
    FactorScores values;
    std::array<std::string, entryBoxCount> plainEntries;
};

// Scores one row and says whether it was scored; a refused row carries the
// window's message, followed by the cell it is about: its column by the
// table's own name, and its value. Numbers may use '.' or a decimal comma
// (in a ','-delimited table only a quoted field holds one). A scored row
// also fills sheet, when given, with what its result sheet shows.
// In a workbook the cell is also named as a spreadsheet names it, from
// place: the sheet and the row.
struct CellPlace {
    std::string_view sheet;
    std::size_t row = 0;
};
bool scoreRow(const std::vector<std::string_view>& row, std::size_t headerWidth,
              const ColumnMap& columns, RowResult& result, form::SheetSubject* sheet = nullptr,
              const CellPlace* place = nullptr);

// The raw value of a scale (0..5 the men's, 6..11 the women's) for a
// person, or null for a scale of the other sex.
const double* scaleValue(const PersonValues& person, std::size_t scale);

// Whether a field of that column can ever need quotes with that delimiter:
// the characters its values are made of say so once for a whole table.
bool mayNeedQuotes(const ResultColumn& column, char rawMark, char delimiter);

// Appends what one result column holds for a row (nothing where it is
// empty), as a field quoted where it needs it (looked at only with
// checkQuotes); raw values are written with rawMark for their decimal mark.
void appendResultField(std::string& out, const RowResult& result, const ResultColumn& column,
                       char rawMark, char delimiter, bool checkQuotes);

}  // namespace quorvel::batch
