/*
 * Turns the column names set in the options into header positions, giving up with namedColumn's
 * message at the first one it rejects.
 */
#include "sheet_columns.h"

#include <tuple>

#include "column_map.h"

namespace quorvel::batch {

std::variant<SheetColumns, std::string> sheetColumns(const std::vector<std::string>& header,
                                                     const ScoreOptions& options) {
    SheetColumns found;
    // The last pointer is the field of found to fill; with several bad names, this order decides
    // which is reported.
    for (const auto& [name, wantedFor, column] :
         {std::tuple{&options.sheetIdColumn, &options.sheetIdFor, &found.id},
          std::tuple{&options.sheetDateColumn, &options.sheetDateFor, &found.examinedOn},
          std::tuple{&options.groupColumn, &options.groupFor, &found.group}}) {
        // Left as nullopt, which valueOf turns into an empty string.
        if (name->empty()) continue;
        auto named = namedColumn(header, *name, *wantedFor);
        if (auto* error = std::get_if<std::string>(&named)) return std::move(*error);
        *column = std::get<std::size_t>(named);
    }
    return found;
}

}  // namespace quorvel::batch
