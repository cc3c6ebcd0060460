/*
 * Turns numbers and glyph codes into PDF text; a number brings its own trailing space, a code does
 * not.
 */
#include "pdf_syntax.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace quorvel::sheet {

void appendNumber(std::string& out, double value, int decimals) {
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;  // no "-0"
    char digits[48];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    std::string_view written(digits, std::size_t(end - digits));
    if (error != std::errc()) written = "0";
    // Zeros go only after a point: 2.500 becomes 2.5 and 3.000 becomes 3, but 100 stays.
    if (written.find('.') != std::string_view::npos) {
        while (written.ends_with('0')) written.remove_suffix(1);
        if (written.ends_with('.')) written.remove_suffix(1);
    }
    out += written;
    out += ' ';
}

void appendHex4(std::string& out, unsigned value) {
    constexpr char hex[] = "0123456789ABCDEF";
    // Highest digit first, bits above the sixteenth dropped: 0x41 gives 0041.
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[value >> shift & 0xF];
}

}  // namespace quorvel::sheet
