#pragma once

// An examination added at the end of a journal, without harm to the rest.

#include <string>

#include "scored_entries.h"

namespace quorvel::batch {

// An examination to add: the entries as typed with the sex and what they
// give, and who and when (the day as dd.mm.yyyy).
struct JournalRow {
    std::string code;
    std::string examinedOn;
    std::string form;
    std::string examiner;
    ScoredEntries entries;
};

// Adds the row at the end of the journal at path, in the journal's own
// columns, delimiter, encoding, line ends and decimal mark (result columns
// the journal has are filled; columns it lacks are not added). Where there
// is no file, a new journal: CSV in UTF-8 with a byte-order mark, ';'
// between fields and CR LF after each row, as a Russian spreadsheet opens
// it directly. The new journal is written beside the old and put in its
// place only when whole, while no other Quorvel appends in that folder; a
// journal that another program changes meanwhile is read again. Returns ""
// when the row is in, else the one line why, the journal as it was.
std::string appendToJournal(const std::string& path, const JournalRow& row);

}  // namespace quorvel::batch
