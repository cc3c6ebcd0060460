/*
 * Escapes text for XML and HTML one byte at a time, appending to what the caller already has; the
 * place and the control-character mode together choose each replacement.
 */
#include "markup_text.h"

namespace quorvel::form {

void appendMarkup(std::string& out, std::string_view text, MarkupPlace place,
                  ControlCharacters controls) {
    const bool attribute = place == MarkupPlace::Attribute;
    const bool asData = controls == ControlCharacters::AsData;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            case '\r': out += asData ? "&#13;" : " "; break;
            case '\n': out += !asData ? " " : attribute ? "&#10;" : "\n"; break;
            case '\t': out += !asData ? " " : attribute ? "&#9;" : "\t"; break;
            default:
                // Without the cast, bytes of UTF-8 letters could compare as negative where char is
                // signed, and be lost as control characters.
                if (static_cast<unsigned char>(c) >= 0x20)
                    out += c;
                else if (!asData)
                    out += ' ';
        }
    }
}

std::string markupText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Attribute escapes quotes too, so one result fits both places.
    appendMarkup(out, text, MarkupPlace::Attribute, ControlCharacters::AsBlanks);
    return out;
}

}  // namespace quorvel::form
