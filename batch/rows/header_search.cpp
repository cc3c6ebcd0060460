// The search for a table's header among its first lines.

#include "header_search.h"

#include <variant>

namespace quorvel::batch {

// A header that maps is returned at once and not counted in tried_; other lines compete to be the
// one failure() tells of.
std::optional<ColumnMap> HeaderSearch::consider(const std::vector<std::string>& names,
                                                std::size_t number) {
    std::variant<ColumnMap, std::string> mapped = mapColumns(names);
    if (auto* columns = std::get_if<ColumnMap>(&mapped)) return std::move(*columns);
    const std::size_t named = requiredColumnsNamed(names);
    // The first line is kept even when it names nothing; after it a tie keeps the earlier line: 0,
    // 2, 2 leaves the second.
    if (tried_++ == 0 || named > bestNamed_) {
        bestNames_ = names;
        bestNumber_ = number;
        bestNamed_ = named;
    }
    return std::nullopt;
}

std::string HeaderSearch::failure() const {
    // Only names that failed to map are stored, so the message is what comes back.
    std::string message = std::get<std::string>(mapColumns(bestNames_));
    if (tried_ > 1) {
        message += " (заголовок ищется в первых " + std::to_string(reach) + " " +
                   std::string(lines_) + "; больше всего на него похожа строка " +
                   std::to_string(bestNumber_) + ")";
    }
    return message;
}

}  // namespace quorvel::batch
