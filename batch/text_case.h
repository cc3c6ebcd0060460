#pragma once

#include <string>
#include <string_view>

namespace quorvel::batch {

// Lower-cases ASCII and Russian Cyrillic capitals in UTF-8 text and drops
// surrounding spaces and tabs, so "  Возраст" and "возраст" compare equal.
// Other bytes pass through unchanged.
std::string foldForMatching(std::string_view text);

}  // namespace quorvel::batch
