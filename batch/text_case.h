#pragma once

#include <string>
#include <string_view>

namespace quorvel::batch {

// Drops the blanks around a cell: spaces, tabs and the no-break spaces
// (U+00A0, U+202F) that spreadsheets insert.
std::string_view trimBlanks(std::string_view text);

// The same text with the spreadsheet's no-break spaces at either end made
// plain spaces, which the entry checks read as blanks around a number: the
// text itself where it has none, else a copy made in storage.
std::string_view plainBlanks(std::string_view text, std::string& storage);

// Lower-cases ASCII and Russian Cyrillic capitals in UTF-8 text and drops
// surrounding blanks, so "  Возраст" and "возраст" compare equal. Other
// bytes pass through unchanged.
std::string foldForMatching(std::string_view text);

}  // namespace quorvel::batch
