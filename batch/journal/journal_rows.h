#pragma once

// An examination added at the end of a journal's bytes, in the journal's own form.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A new journal's header: its own columns, the entries, the results shown.
std::vector<std::string> newJournalHeader();

// One field of a row added to a journal: its text, and whether it is a
// number (a book's number cell).
struct JournalField {
    std::string text;
    bool number = false;
};

// The row's fields in a journal's columns (header): the entries as typed
// with that decimal mark, the sex, the journal's own columns, the results as
// the scorer writes them where the journal has result columns. For a CSV
// journal a text that a spreadsheet would take for a formula is kept after
// an apostrophe.
std::vector<JournalField> journalFields(const std::vector<std::string>& header, char decimalMark,
                                        const JournalRow& row, bool csv);

// The journal's bytes with the row at their end, in the journal's own
// columns, delimiter, encoding, line ends and decimal mark (result columns
// the journal has are filled; columns it lacks are not added); with no
// bytes, a new journal: CSV in UTF-8 with a byte-order mark, ';' between
// fields and CR LF after each row, as a Russian spreadsheet opens it
// directly. Nothing, with quorvel-score's message in problem, for a journal
// that cannot take the row (name names it).
std::optional<std::string> journalWithRow(std::string_view bytes, const std::string& name,
                                          const JournalRow& row, std::string& problem);

}  // namespace quorvel::batch
