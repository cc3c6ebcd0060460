#pragma once

// The few kinds of token the sheet's PDF writer writes, the same whatever
// the locale.

#include <string>

namespace quorvel::sheet {

// A number to so many decimals, without the zeros that say nothing, and a
// space after it.
void appendNumber(std::string& out, double value, int decimals = 2);

// Four hexadecimal digits: a glyph's number, or a UTF-16 unit.
void appendHex4(std::string& out, unsigned value);

}  // namespace quorvel::sheet
