#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

// Up to 15 digits with at most one mark, the usual entries, need no decimal
// conversion: the digits make an exact integer N below 2^53 and 10^k is
// exact too, so the one correctly rounded division N / 10^k is the double
// nearest to the decimal, as from_chars would read it.
// The common case, inline: unsigned digits with at most one one-byte mark,
// 15 digits at most; false for any other text, which the full reading takes.
inline bool readShortPlain(std::string_view text, std::string_view decimalMark, double& value) {
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char localeMark = decimalMark.size() == 1 ? decimalMark[0] : '.';
    std::uint64_t digits = 0;
    std::size_t count = 0;
    std::size_t markAt = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++count > 15) return false;
            digits = digits * 10 + std::uint64_t(c - '0');
        } else if ((c == '.' || c == localeMark) && markAt == text.size() && i > 0) {
            markAt = i;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const std::size_t decimals = markAt == text.size() ? 0 : text.size() - markAt - 1;
    value = static_cast<double>(digits);
    if (decimals > 0) value /= powersOfTen[decimals];
    return true;
}

// Every other text: blanks around, a sign, more digits, a mark of several bytes.
bool readDecimalInFull(std::string_view text, std::string_view decimalMark, double& value);

// Reads a plain decimal number: after leading and trailing spaces and tabs are
// dropped, an optional sign, ASCII digits and at most one decimal mark (the
// given locale mark, or '.'), with at least one digit. Everything else -
// exponents, digit grouping, "nan", "inf", a text of spaces - is not a number.
// Locale-independent: the caller says which mark its locale uses.
// Returns false for a text that is not a number, leaving value as it was.
inline bool readDecimal(std::string_view text, std::string_view decimalMark, double& value) {
    return readShortPlain(text, decimalMark, value) || readDecimalInFull(text, decimalMark, value);
}

inline std::optional<double> parseDecimal(std::string_view text, std::string_view decimalMark) {
    double value = 0;
    if (!readDecimal(text, decimalMark, value)) return std::nullopt;
    return value;
}

}  // namespace quorvel
