#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "factor_scores.h"
#include "result_sheet.h"

namespace quorvel::batch {

// Where the sex and the seventeen entries stand in a table's rows, and the
// table's own names for the entries' columns.
struct ColumnMap {
    std::size_t sex = 0;
    std::array<std::size_t, entryBoxCount> entries{};
    std::array<std::string, entryBoxCount> entryHeaders{};
};

// Finds the required columns by name (case and surrounding spaces ignored;
// "пол" and "возраст" stand for "sex" and "age"). The error names every
// missing or repeated column.
std::variant<ColumnMap, std::string> mapColumns(const std::vector<std::string>& header);

// M, male, м, муж / F, female, ж, жен, case and surrounding spaces ignored.
std::optional<Sex> parseSex(std::string_view text);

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

// Scores one row. Returns the result fields (by resultColumns) and whether
// the row was scored; a refused row carries the window's message in "error",
// naming a field by the table's own column name. Numbers may use '.' or a
// decimal comma (in a ','-delimited table only a quoted field holds one).
// A scored row also fills sheet, when given, with what its result sheet shows.
bool scoreRow(const std::vector<std::string_view>& row, std::size_t headerWidth,
              const ColumnMap& columns, bool raw, std::vector<std::string>& added,
              form::SheetSubject* sheet = nullptr);

}  // namespace quorvel::batch
