#pragma once

// The columns a run's result sheets take each row's code and examination
// day from, and its report each row's group, when the run names them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "score_options.h"
#include "text_case.h"

namespace quorvel::batch {

struct SheetColumns {
    std::optional<std::size_t> id, examinedOn, group;

    // A row's values in them, blanks trimmed; empty where none is named.
    template <typename Field>
    std::string idOf(const std::vector<Field>& row) const {
        return valueOf(row, id);
    }
    template <typename Field>
    std::string dayOf(const std::vector<Field>& row) const {
        return valueOf(row, examinedOn);
    }
    template <typename Field>
    std::string groupOf(const std::vector<Field>& row) const {
        return valueOf(row, group);
    }

    // A row's value in a column, blanks trimmed; empty where none is named.
    template <typename Field>
    static std::string valueOf(const std::vector<Field>& row, std::optional<std::size_t> column) {
        return column && *column < row.size() ? std::string(trimBlanks(row[*column])) : "";
    }
};

// Finds the columns the options name in a header; or the message naming
// the one missing and the header's columns.
std::variant<SheetColumns, std::string> sheetColumns(const std::vector<std::string>& header,
                                                     const ScoreOptions& options);

}  // namespace quorvel::batch
