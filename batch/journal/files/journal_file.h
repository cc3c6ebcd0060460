#pragma once

// The journal's file: read whole, and a row appended without harm to it.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "journal_reading.h"
#include "journal_rows.h"

namespace quorvel::batch {

// The most a journal may hold: it is read whole.
inline constexpr std::size_t journalSizeLimit = std::size_t(256) << 20;

// Reads the whole journal; false, with problem set, when it cannot.
bool readJournalFile(const std::string& path, std::string& bytes, std::string& problem);

// The journal at path (a CSV table or a book's first visible sheet), or the
// one line why it cannot be read.
std::variant<Journal, std::string> readJournal(const std::string& path);

// Adds the row at the end of the journal at path: a CSV table (see
// journalWithRow), or a book, the row after its first visible sheet's last
// row with every other byte of the book kept. Where there is no file, a new
// journal: CSV, or a book of one sheet «Журнал» for a name ending .xlsx or
// .ods. The new journal is written beside the
// old and put in its place only when whole, while no other Quorvel appends
// in that folder; a journal that another program changes meanwhile is read
// again. Returns "" when the row is in, else the one line why, the journal
// as it was.
std::string appendToJournal(const std::string& path, const JournalRow& row);

}  // namespace quorvel::batch
