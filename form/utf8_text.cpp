/*
 * Decodes UTF-8 strictly. readUtf8 sizes a sequence by its lead byte, gathers the continuation
 * bytes and only then judges the value; decodeUtf8 calls it repeatedly, moving on by the length it
 * returns, which is at least 1, so the loop ends.
 */
#include "utf8_text.h"

#include <string>

namespace quorvel::form {

Utf8Sequence readUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    // C0 and C1 could only begin overlong forms, and F5 and above only values past U+10FFFF.
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0) return {};
    // The mask keeps the lead's payload bits: D0 & 0x1F is 0x10, and the next byte 96 makes it
    // 0x416.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == text.size()) return {std::nullopt, i, true};
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return {std::nullopt, i, false};
        c = c << 6 | (next & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return {std::nullopt, length, false};
    return {c, length, false};
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string decoded;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = readUtf8(text.substr(at));
        decoded.push_back(sequence.character.value_or(U'\uFFFD'));
        at += sequence.length;
    }
    return decoded;
}

}  // namespace quorvel::form
