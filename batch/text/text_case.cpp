// Case folding and blanks as the column names and the entries are compared.

#include "text_case.h"

namespace quorvel::batch {
namespace {

// These are the UTF-8 forms, two bytes for U+00A0 and three for U+202F, so a blank's length has to
// be returned and not assumed to be 1.
constexpr std::string_view noBreakSpace = "\xC2\xA0";
constexpr std::string_view narrowNoBreakSpace = "\xE2\x80\xAF";

// The length of the blank that text starts (or, from the back, ends) with.
std::size_t blankAtFront(std::string_view text) {
    // Zero means no blank and is what ends the callers' loops.
    if (text.starts_with(' ') || text.starts_with('\t')) return 1;
    if (text.starts_with(noBreakSpace)) return noBreakSpace.size();
    if (text.starts_with(narrowNoBreakSpace)) return narrowNoBreakSpace.size();
    return 0;
}
// The whole sequence is matched, not its last byte: "Р" is D0 A0 and ends in the same byte as C2
// A0, yet it must stay.
std::size_t blankAtBack(std::string_view text) {
    if (text.ends_with(' ') || text.ends_with('\t')) return 1;
    if (text.ends_with(noBreakSpace)) return noBreakSpace.size();
    if (text.ends_with(narrowNoBreakSpace)) return narrowNoBreakSpace.size();
    return 0;
}

}  // namespace

// The result is a view into the caller's text, valid only as long as that is; a text of blanks
// alone becomes empty.
std::string_view trimBlanks(std::string_view text) {
    while (const std::size_t n = blankAtFront(text)) text.remove_prefix(n);
    while (const std::size_t n = blankAtBack(text)) text.remove_suffix(n);
    return text;
}

// text must not be a view into storage, which is overwritten before text is copied. The result
// views storage and lasts until that changes.
std::string_view plainBlanksInCopy(std::string_view text, std::string& storage) {
    std::string front, back;
    while (const std::size_t n = blankAtFront(text)) {
        front += text[0] == '\t' ? '\t' : ' ';
        text.remove_prefix(n);
    }
    while (const std::size_t n = blankAtBack(text)) {
        // The back is walked from the end inwards, so each blank goes in front of those already
        // found to keep their order.
        back.insert(back.begin(), text.back() == '\t' ? '\t' : ' ');
        text.remove_suffix(n);
    }
    storage = front;
    storage += text;
    storage += back;
    return storage;
}

std::string foldForMatching(std::string_view text) {
    text = trimBlanks(text);

    std::string folded;
    // Each folding keeps the number of bytes, so this size is exact.
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            folded += static_cast<char>(c - 'A' + 'a');
            continue;
        }
        // A lone D0 at the very end has no second byte to look at and is copied as it is.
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
                // The small letters run on from D0 BF to D1 80, hence the other lead byte and the
                // subtraction: "Р", D0 A0, becomes D1 80.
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
