#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "factor_scores.h"

namespace quorvel {

// The texts of the seventeen entry boxes, indexed by EntryBox.
using EntryTexts = std::array<std::string, entryBoxCount>;
// The same texts where they stand elsewhere (a table's fields, say).
using EntryViews = std::array<std::string_view, entryBoxCount>;

// The entries' ranges, inclusive.
struct EntryRange {
    double lowest, highest;
    constexpr bool holds(double value) const { return value >= lowest && value <= highest; }
};
inline constexpr EntryRange ageRange{16, 50};
inline constexpr EntryRange factorRange{1, 10};

// The rule an entry check failed on.
enum class EntryRule { Empty, NotANumber, AgeRange, FactorRange };

// A failed entry check: the message to show, the box that takes the focus,
// and the rule with the entry at fault (the first empty one, the first
// factor out of range), for a caller that words it its own way.
struct EntryError {
    std::string message;
    EntryBox focus;
    EntryRule rule;
    EntryBox at;

    friend bool operator==(const EntryError&, const EntryError&) = default;
};

inline constexpr std::string_view emptyEntryMessage = "Пустой ввод, проверьте и исправьте";
inline constexpr std::string_view ageRangeMessage =
    "Недопустимый возраст, программа предназначена для диапазона 16-50 лет, проверьте и исправьте";
inline constexpr std::string_view factorRangeMessage =
    "Ошибочное значение факторов, диапазон допустимых значений: 1-10, проверьте и исправьте";

// The message for a box whose text does not read as a number: the age box
// is named by its caption, a factor by its letter.
std::string notANumberMessage(EntryBox box);
// The same message for a field of another name (a table's column, say).
std::string notANumberMessage(std::string_view fieldName);

using EntryCheckResult = std::variant<FactorScores, EntryError>;

// Turns the entry texts into numbers and tests them, in a fixed order that
// stops at the first failure: every box filled, then the age (16..50), then
// the sixteen factors (1..10). decimalMark is the user's locale mark; '.' is
// always accepted as well.
EntryCheckResult checkEntries(const EntryViews& texts, std::string_view decimalMark);
EntryCheckResult checkEntries(const EntryTexts& texts, std::string_view decimalMark);

// The same checks into a record that the caller keeps (a table's scorer,
// row after row): nothing when they pass, and the record then holds the
// entries; what it holds after a failure is unspecified.
std::optional<EntryError> checkEntries(const EntryViews& texts, std::string_view decimalMark,
                                       FactorScores& scores);

}  // namespace quorvel
