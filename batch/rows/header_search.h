#pragma once

// The search for a table's header among its first lines (or a sheet's first
// rows with something in them): the first that names every required column.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column_map.h"

namespace quorvel::batch {

class HeaderSearch {
   public:
    // How far down a title line and a two-level header may push the header.
    static constexpr std::size_t reach = 10;

    // lines: what the search looks at, as its failure names them
    // ("строках", "непустых строках листа").
    explicit HeaderSearch(std::string_view lines) : lines_(lines) {}

    // Looks at the next line: its columns when it is the header.
    std::optional<ColumnMap> consider(const std::vector<std::string>& names, std::size_t number);

    // Whether it has looked at as many lines as it may.
    bool exhausted() const { return tried_ == reach; }
    bool triedAny() const { return tried_ > 0; }

    // The line most like a header, of those looked at: its number and names.
    std::size_t bestNumber() const { return bestNumber_; }
    const std::vector<std::string>& bestNames() const { return bestNames_; }

    // Why none of them was the header: the columns missing from the one
    // most like it, and where the header is looked for.
    std::string failure() const;

   private:
    std::string_view lines_;
    std::size_t tried_ = 0;
    std::vector<std::string> bestNames_;
    std::size_t bestNumber_ = 0, bestNamed_ = 0;
};

}  // namespace quorvel::batch
