#pragma once

// Texts compared as a person would: case and surrounding blanks ignored, no-break spaces made
// plain.

#include <string>
#include <string_view>

namespace quorvel::batch {

// Drops the blanks around a cell: spaces, tabs and the no-break spaces
// (U+00A0, U+202F) that spreadsheets insert.
std::string_view trimBlanks(std::string_view text);

// A cell with nothing in it but blanks; a row of such cells is copied
// through unscored, in a table and in a book alike.
inline bool isBlank(std::string_view text) {
    return trimBlanks(text).empty();
}

// The same text with the spreadsheet's no-break spaces at either end made
// plain spaces, which the entry checks read as blanks around a number: the
// text itself where it has none, else a copy made in storage.
std::string_view plainBlanksInCopy(std::string_view text, std::string& storage);
inline std::string_view plainBlanks(std::string_view text, std::string& storage) {
    // Most cells start and end with neither byte a no-break space starts or ends with.
    const auto plainEnd = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (text.empty() || (plainEnd(text.front()) && plainEnd(text.back()))) return text;
    return plainBlanksInCopy(text, storage);
}

// Lower-cases ASCII and Russian Cyrillic capitals in UTF-8 text and drops
// surrounding blanks, so "  Возраст" and "возраст" compare equal. Other
// bytes pass through unchanged.
std::string foldForMatching(std::string_view text);

}  // namespace quorvel::batch
