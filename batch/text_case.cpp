/*
 * Makes two spellings of the same word comparable, working on raw UTF-8 bytes in one pass without
 * decoding or a locale. The blanks at both ends go first, then each capital found is replaced by a
 * small letter of the same byte length, so the result is as long as the trimmed text.
 */
#include "text_case.h"

namespace quorvel::batch {

std::string foldForMatching(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);

    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            folded += static_cast<char>(c - 'A' + 'a');
            continue;
        }
        // The bound check lets a D0 that ends the text fall through and be copied. Other letters
        // after D0, such as small а (D0 B0), match no range below and pass unchanged too.
        if (c == 0xD0 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            // А..П (D0 90..9F) -> а..п (D0 B0..BF); Р..Я (D0 A0..AF) -> р..я (D1 80..8F);
            // Ё (D0 81) -> ё (D1 91).
            if (next >= 0x90 && next <= 0x9F) {
                folded += '\xD0';
                folded += static_cast<char>(next + 0x20);
                ++i;
                continue;
            }
            if (next >= 0xA0 && next <= 0xAF) {
                folded += '\xD1';
                folded += static_cast<char>(next - 0x20);
                ++i;
                continue;
            }
            if (next == 0x81) {
                folded += "\xD1\x91";
                ++i;
                continue;
            }
        }
        folded += static_cast<char>(c);
    }
    return folded;
}

}  // namespace quorvel::batch
