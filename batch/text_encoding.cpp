/*
 * Decides which encoding a table's first bytes are in, and converts between that encoding and
 * UTF-8 through iconv. The encoding that sniff settles on picks the iconv descriptor a Transcoder
 * opens; for UTF-8 on both sides there is none, and convert just copies. Otherwise convert adds
 * each block to the held bytes, converts as far as it can and keeps an unfinished tail for the
 * next call. Blocks must therefore come in order through one Transcoder, with last set on the
 * final call to settle that tail.
 */
#include "text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace quorvel::batch {
namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16LEMark = "\xFF\xFE";
constexpr std::string_view utf16BEMark = "\xFE\xFF";

// A null name means there is nothing to convert: the constructor then opens no descriptor. The
// UTF-16 names spell out the byte order, so iconv neither expects nor writes a mark of its own.
const char* iconvName(Encoding encoding) {
    switch (encoding) {
        case Encoding::Windows1251: return "WINDOWS-1251";
        case Encoding::Utf16LE: return "UTF-16LE";
        case Encoding::Utf16BE: return "UTF-16BE";
        case Encoding::Utf8:
        case Encoding::Utf8WithBom: return nullptr;
    }
    return nullptr;
}

// Whether text is valid UTF-8, allowing a sequence cut off at its end.
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // C0 and C1 could start only overlong forms, and F5 and above lie past U+10FFFF, so they
        // are refused as lead bytes. "Во" in Windows-1251 is C2 EE: C2 asks for a continuation
        // byte, EE is not one, and the text is judged not to be UTF-8.
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4;
        else
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= text.size()) return true;  // cut off by the end of the head
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

Sniffed sniff(std::string_view head) {
    constexpr std::string_view refusal =
        "это книга электронной таблицы, а не текст CSV: сохраните её как CSV "
        "(LibreOffice Calc: Файл > Сохранить как > Текст CSV; Excel: Файл > "
        "Сохранить как > CSV UTF-8) и дайте этот файл";
    // This test has to come first: "PK\x03\x04" is plain ASCII and would pass for UTF-8, while D0
    // CF fails as UTF-8 and would be taken for Windows-1251.
    if (head.starts_with("PK\x03\x04") || head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return {Encoding::Utf8, 0, std::string(refusal)};
    }
    if (head.starts_with(utf8Mark)) return {Encoding::Utf8WithBom, utf8Mark.size(), {}};
    if (head.starts_with(utf16LEMark)) return {Encoding::Utf16LE, utf16LEMark.size(), {}};
    if (head.starts_with(utf16BEMark)) return {Encoding::Utf16BE, utf16BEMark.size(), {}};
    return {validUtf8(head) ? Encoding::Utf8 : Encoding::Windows1251, 0, {}};
}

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
    return Transcoder(iconvName(to), "UTF-8", "?", 0);
}

Transcoder Transcoder::toUtf8(Encoding from) {
    // After a bad sequence UTF-16 has to move on by two bytes, or all later units would be read
    // out of step.
    const bool wide = from == Encoding::Utf16LE || from == Encoding::Utf16BE;
    return Transcoder("UTF-8", iconvName(from), "\xEF\xBF\xBD", wide ? 2 : 1);
}

Transcoder::Transcoder(const char* to, const char* from, std::string_view replacement,
                       std::size_t badUnit)
    : replacement_(replacement), badUnit_(badUnit) {
    if (to == nullptr || from == nullptr) return;
    const iconv_t opened = iconv_open(to, from);
    // glibc always has these; without them the bytes pass unchanged.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's own failure value
    if (opened != reinterpret_cast<iconv_t>(-1)) handle_ = opened;
}

Transcoder::~Transcoder() {
    if (handle_) iconv_close(static_cast<iconv_t>(handle_));
}

// The descriptor is taken out of other, so that its destructor does not close the one now in use
// here.
Transcoder::Transcoder(Transcoder&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      held_(std::move(other.held_)),
      replacement_(other.replacement_),
      badUnit_(other.badUnit_) {}

void Transcoder::convert(std::string_view in, std::string& out, bool last) {
    if (!handle_) {
        out.append(in);
        return;
    }
    held_.append(in);
    char* source = held_.data();
    std::size_t sourceLeft = held_.size();
    char block[16384];
    while (sourceLeft > 0) {
        char* target = block;
        std::size_t targetLeft = sizeof block;
        // A full block stops iconv with E2BIG; source and sourceLeft have moved on by then, so the
        // loop simply goes round with an empty block.
        const std::size_t result =
            iconv(static_cast<iconv_t>(handle_), &source, &sourceLeft, &target, &targetLeft);
        out.append(block, sizeof block - targetLeft);
        if (result != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno == EINVAL && !last) break;  // an incomplete sequence: wait for more
        // A bad or, at the end, cut-off sequence.
        out.append(replacement_);
        // Towards Windows-1251 an arrow (E2 86 92) has no counterpart: its lead byte gives a skip
        // of 3, so one '?' stands for the whole character.
        std::size_t skip = badUnit_;
        if (skip == 0) {  // one whole UTF-8 character
            const auto lead = static_cast<unsigned char>(*source);
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        skip = std::min(skip, sourceLeft);
        source += skip;
        sourceLeft -= skip;
    }
    // What was not used stays for the next call. If a block ends in D0, the first half of Ж, that
    // byte is kept and the next block's 96 completes it.
    held_.erase(0, held_.size() - sourceLeft);
}

}  // namespace quorvel::batch
