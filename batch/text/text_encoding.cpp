// The encodings of table text: sniffed from its first bytes, and transcoded from and to UTF-8.

#include "text_encoding.h"

#include "utf8_text.h"
#include "workbook_signature.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace quorvel::batch {
namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16LEMark = "\xFF\xFE";
constexpr std::string_view utf16BEMark = "\xFE\xFF";

// Whether text is valid UTF-8, allowing a sequence cut off at its end.
bool validUtf8(std::string_view text) {
    // An empty text counts as valid. The cut-off test comes before the one for a character, as a
    // head may end in the middle of a letter without being any less UTF-8.
    for (std::size_t at = 0; at < text.size();) {
        const form::Utf8Sequence sequence = form::readUtf8(text.substr(at));
        if (sequence.cutOff) return true;  // by the end of the head
        if (!sequence.character) return false;
        at += sequence.length;
    }
    return true;
}

// Windows-1251's characters for the bytes 0x80..0xFF (0: none, 0x98).
constexpr char16_t windows1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// U+FFFD, written when decoding meets something that stands for no character.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The lead byte tells the length and each further byte carries six bits: U+042F gives D0 (C0 | 10)
// and AF (80 | 2F). Surrogates are not checked for here; decode replaces them before calling.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Appends one unit, or a surrogate pair for a character from U+10000 up. The byte order applies
// within each unit, while the high surrogate comes first in both encodings.
void appendUtf16(std::string& out, char32_t c, bool littleEndian) {
    const auto unit = [&](char32_t u) {
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        // The 20 bits left after the subtraction are split in two tens: U+1F600 leaves F600, which
        // gives D83D and DE00.
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// The Windows-1251 byte of a character, or '?' where the code page has none.
char windows1251Byte(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    // The position in the table is the byte less 0x80: U+0410 stands at 64 and so becomes C0. The
    // table's zero entry is never matched, because U+0000 has already returned as ASCII.
    const auto* const found = std::find(std::begin(windows1251), std::end(windows1251), c);
    return found == std::end(windows1251) ? '?' : static_cast<char>(0x80 + (found - windows1251));
}

}  // namespace

// Workbooks are looked for first, since any bytes that are not UTF-8 would otherwise pass for
// Windows-1251. In a refusal the message is what counts, and the encoding given with it is only a
// filler.
Sniffed sniff(std::string_view head) {
    constexpr std::string_view refusal =
        "это книга электронной таблицы, а не текст CSV: сохраните её как CSV "
        "(LibreOffice Calc: Файл > Сохранить как > Текст CSV; Excel: Файл > "
        "Сохранить как > CSV UTF-8) и дайте этот файл";
    switch (workbookSignature(head)) {
        case WorkbookSignature::None: break;
        case WorkbookSignature::Zip: return {Encoding::Utf8, 0, std::string(refusal)};
        case WorkbookSignature::PasswordProtected:
            return {Encoding::Utf8, 0, std::string(passwordProtected)};
        case WorkbookSignature::OldXls: return {Encoding::Utf8, 0, oldXlsRefusal};
    }
    // The length of the mark is returned with the encoding, to tell where the text proper begins.
    if (head.starts_with(utf8Mark)) return {Encoding::Utf8WithBom, utf8Mark.size(), {}};
    if (head.starts_with(utf16LEMark)) return {Encoding::Utf16LE, utf16LEMark.size(), {}};
    if (head.starts_with(utf16BEMark)) return {Encoding::Utf16BE, utf16BEMark.size(), {}};
    // Windows-1251 is the fallback and is not itself verified. A head of plain ASCII, or an empty
    // one, is taken as UTF-8, and bytes after the head have no say.
    return {validUtf8(head) ? Encoding::Utf8 : Encoding::Windows1251, 0, {}};
}

// The same marks that sniff recognises; the encodings without one give an empty view.
std::string_view byteOrderMark(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8WithBom: return utf8Mark;
        case Encoding::Utf16LE: return utf16LEMark;
        case Encoding::Utf16BE: return utf16BEMark;
        case Encoding::Utf8:
        case Encoding::Windows1251: return {};
    }
    return {};
}

Transcoder Transcoder::fromUtf8(Encoding to) {
    return Transcoder(Direction::FromUtf8, to);
}

Transcoder Transcoder::toUtf8(Encoding from) {
    return Transcoder(Direction::ToUtf8, from);
}

// Blocks may be cut anywhere: whatever cannot be converted yet waits in held_ for the next call.
// The final call has to set last, or an unfinished character at the end would never be written.
void Transcoder::convert(std::string_view in, std::string& out, bool last) {
    if (passesThrough()) {
        // Bytes that need no conversion are appended unchecked, so invalid ones go through as they
        // are.
        out.append(in);
        return;
    }
    held_.append(in);
    // This view is good only until held_ changes, so the used bytes are erased after the
    // conversion, and out must not be held_ itself.
    const std::string_view text = held_;
    const std::size_t used =
        direction_ == Direction::ToUtf8 ? decode(text, out, last) : encode(text, out, last);
    held_.erase(0, used);
}

// Returns how many bytes of text were used up, which is less than its size only when a unit or a
// pair is still incomplete and last is not set.
std::size_t Transcoder::decode(std::string_view text, std::string& out, bool last) const {
    std::size_t at = 0;
    if (other_ == Encoding::Windows1251) {
        for (; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            const char32_t c = byte < 0x80 ? byte : windows1251[byte - 0x80];
            // The test on the byte keeps a real NUL, which also gives c == 0, from being replaced.
            if (byte >= 0x80 && c == 0)
                out += replacementCharacter;  // the one byte the code page leaves out
            else
                appendUtf8(out, c);
        }
        return at;
    }
    const bool littleEndian = other_ == Encoding::Utf16LE;
    // Reads two bytes from i on, so the caller first makes sure that both are there.
    const auto unit = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(text[i]);
        const auto second = static_cast<unsigned char>(text[i + 1]);
        return static_cast<char16_t>(littleEndian ? first | second << 8 : first << 8 | second);
    };
    while (at < text.size()) {
        const std::size_t left = text.size() - at;
        if (left < 2) {
            if (!last) break;  // the rest of the unit comes with the next block
            // At the end of the text an odd byte can no longer be completed and becomes one
            // replacement character.
            out += replacementCharacter;
            at = text.size();
            break;
        }
        const char16_t first = unit(at);
        if (first >= 0xD800 && first < 0xDC00) {
            if (left < 4 && !last) break;  // its pair may come with the next block
            // Zero is no low surrogate, so a high one that ends the text falls through to the
            // replacement below.
            const char16_t second = left >= 4 ? unit(at + 2) : 0;
            if (second >= 0xDC00 && second < 0xE000) {
                // The reverse of the split in appendUtf16: D83D and DE00 give 10000 + F400 + 200,
                // that is U+1F600.
                appendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                at += 4;
                continue;
            }
        }
        if (first >= 0xD800 && first < 0xE000)
            out += replacementCharacter;  // a surrogate without its pair: that unit only
        else
            appendUtf8(out, first);
        // Only one unit is passed over, so what followed a lone high surrogate is read afresh:
        // D83D 0041 gives the replacement character and then "A".
        at += 2;
    }
    return at;
}

std::size_t Transcoder::encode(std::string_view text, std::string& out, bool last) const {
    std::size_t at = 0;
    while (at < text.size()) {
        const form::Utf8Sequence sequence = form::readUtf8(text.substr(at));
        // With last set, a cut-off sequence is not held back but goes on to be written.
        if (sequence.cutOff && !last) break;  // the rest comes with the next block
        const std::optional<char32_t> c = sequence.character;
        at += sequence.length;
        if (other_ == Encoding::Windows1251) {
            // Two things end as '?': a sequence that is not valid UTF-8, and a character for which
            // the code page has no byte.
            out += c ? windows1251Byte(*c) : '?';
        } else {
            // An invalid sequence becomes '?' in UTF-16 too, not the replacement character that
            // decode uses.
            appendUtf16(out, c ? *c : U'?', other_ == Encoding::Utf16LE);
        }
    }
    return at;
}

}  // namespace quorvel::batch
