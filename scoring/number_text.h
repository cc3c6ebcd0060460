#pragma once

#include <optional>
#include <string_view>

namespace quorvel {

// Reads a plain decimal number: after leading and trailing spaces and tabs are
// dropped, an optional sign, ASCII digits and at most one decimal mark (the
// given locale mark, or '.'), with at least one digit. Everything else -
// exponents, digit grouping, "nan", "inf", a text of spaces - is not a number.
// Locale-independent: the caller says which mark its locale uses.
// Returns false for a text that is not a number, leaving value as it was.
bool readDecimal(std::string_view text, std::string_view decimalMark, double& value);

inline std::optional<double> parseDecimal(std::string_view text, std::string_view decimalMark) {
    double value = 0;
    if (!readDecimal(text, decimalMark, value)) return std::nullopt;
    return value;
}

}  // namespace quorvel
