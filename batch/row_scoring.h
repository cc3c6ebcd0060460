#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "factor_scores.h"

namespace quorvel::batch {

// Where the sex and the seventeen entries stand in a table's rows.
struct ColumnMap {
    std::size_t sex = 0;
    std::array<std::size_t, entryBoxCount> entries{};
};

// Finds the required columns by name (case and surrounding spaces ignored;
// "пол" and "возраст" stand for "sex" and "age"). The error names every
// missing or repeated column.
std::variant<ColumnMap, std::string> mapColumns(const std::vector<std::string>& header);

// M, male, м, муж / F, female, ж, жен, case and surrounding spaces ignored.
std::optional<Sex> parseSex(const std::string& text);

// The columns that scoring adds after the input's own.
std::vector<std::string> resultHeader(bool raw);

// Scores one row. Returns the added fields (see resultHeader) and whether the
// row was scored; a refused row carries the window's message in "error".
// decimalMark is the mark that the table's numbers may use besides '.'.
bool scoreRow(const std::vector<std::string>& row, std::size_t headerWidth,
              const ColumnMap& columns, std::string_view decimalMark, bool raw,
              std::vector<std::string>& added);

}  // namespace quorvel::batch
