#pragma once

#include <string>
#include <string_view>

namespace quorvel::sheet {

// The result sheet is set in PT Sans; these are its two weights.
enum class SheetWeight { Regular, Bold };

// How wide a UTF-8 text is set in PT Sans at a size, in the size's unit, so
// that the sheet can break lines and fit texts without a font library.
double textWidth(std::string_view text, double size, SheetWeight weight);

}  // namespace quorvel::sheet
