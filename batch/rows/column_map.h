#pragma once

// Where a table keeps its entries: the required columns found by name in a
// header, and the spellings of the sexes.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "factor_scores.h"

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

// A column named by the user (for the result sheets' codes, say), found as
// the required columns are; or the message naming the header's columns,
// which says what the column is wanted for.
std::variant<std::size_t, std::string> namedColumn(const std::vector<std::string>& header,
                                                   const std::string& wanted,
                                                   std::string_view wantedFor);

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

}  // namespace quorvel::batch
