#pragma once

// One row of a table scored: its entries checked by the window's rules, the
// sex read, the person's values; or why the row is refused.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column_map.h"
#include "entry_checks.h"
#include "person_scores.h"
#include "result_columns.h"
#include "scored_entries.h"

namespace quorvel::batch {

// The decimal mark a table's numbers are read with besides '.', whatever
// the table's delimiter (in a ','-table only a quoted field holds it).
inline constexpr std::string_view tableEntryMark = ",";

// Why a row was refused: the rule, and the column at fault (not for a
// row of the wrong width).
enum class RefusalKind { FieldCount, Empty, NotANumber, AgeRange, FactorRange, Sex };
struct RowRefusal {
    RefusalKind kind = RefusalKind::FieldCount;
    std::size_t column = 0;  // the table's column
    std::size_t fields = 0;  // for FieldCount: how many the row has
};

// What scoring one row gave: the person's values, or the refusal.
struct RowResult {
    std::optional<PersonValues> person;
    RowRefusal refusal;  // for a refused row
    std::string error;   // the error column: the refusal as words, empty for a scored row
    // The row's entries as numbers, and room for entries whose no-break
    // spaces are made plain: kept from row to row.
    FactorScores values;
    std::array<std::string, entryBoxCount> plainEntries;
};

// Scores one row and says whether it was scored; a refused row has its
// refusal set and its error cleared, for the caller to word. Numbers may
// use '.' or a decimal comma (in a ','-delimited table only a quoted field
// holds one). A scored row also fills sheet, when given, with what its
// result sheet shows.
bool scoreRow(const std::vector<std::string_view>& row, std::size_t headerWidth,
              const ColumnMap& columns, RowResult& result, ScoredEntries* sheet = nullptr);

// A refused row's error: the window's message, then the cell it is about
// (its column by the table's own name and its value), which a front end may
// name its own way first (a workbook's Лист1!C5).
void wordRefusal(RowResult& result, const std::vector<std::string_view>& row,
                 std::size_t headerWidth, const ColumnMap& columns, std::string_view cellName = {});

}  // namespace quorvel::batch
