#pragma once

// The journal kept as a book (.xlsx, .ods): read, given a row, or made anew,
// whoever opens and writes the archive (libzip, or the page).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "journal_reading.h"
#include "journal_rows.h"
#include "score_workbook.h"

namespace quorvel::batch {

// The book journal's first visible sheet, read as quorvel-score reads it;
// or the one line why it cannot be (name names it).
std::variant<Journal, std::string> readBookJournal(WorkbookArchive& book, const std::string& name);

// The part of the book journal that changes when the row is added: its path
// and its bytes with the row after the sheet's last row. Every other entry
// of the book stays as it is stored.
struct EditedPart {
    std::string path;
    std::string bytes;
};
std::optional<EditedPart> bookWithRow(WorkbookArchive& book, const std::string& name,
                                      const JournalRow& row, std::string& problem);

// The book a new journal of that name is: an .xlsx or an .ods; nothing for
// any other name, whose new journal is CSV.
std::optional<WorkbookKind> newJournalKind(std::string_view name);

// A new book journal's entries, in their order, each with its bytes: the
// journal's header in its first row, the examination in its second, on a
// sheet «Журнал». An .ods has its "mimetype" first, to be stored as it is.
using BookEntries = std::vector<std::pair<std::string, std::string>>;
std::optional<BookEntries> newBookJournal(WorkbookKind kind, const JournalRow& row,
                                          std::string& problem);

}  // namespace quorvel::batch
