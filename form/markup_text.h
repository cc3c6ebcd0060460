#pragma once

// The one escaper of text put into XML and HTML: the sheet's SVG, the page,
// a book's parts. Every attribute the program writes is in double quotes.

#include <string>
#include <string_view>

namespace quorvel::form {

// Where the text goes: an element's text, or an attribute's value (where a
// parser would fold tabs and line ends into blanks, so they go as
// character references).
enum class MarkupPlace { Text, Attribute };

// What becomes of control characters, which XML does not allow but for tab,
// line feed and carriage return: blanks in text that is shown; in a
// document's data (a cell), those three kept (a carriage return as a
// reference, which a parser would otherwise make a line feed) and the others
// dropped.
enum class ControlCharacters { AsBlanks, AsData };

void appendMarkup(std::string& out, std::string_view text, MarkupPlace place,
                  ControlCharacters controls);

// Text to be shown, made safe as XML or HTML text and attribute values.
std::string markupText(std::string_view text);

}  // namespace quorvel::form
