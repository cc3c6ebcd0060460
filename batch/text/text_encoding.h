#pragma once

// The encodings a table may come in, and the transcoding to and from UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::batch {

// The encodings a spreadsheet writes its CSV and text exports in.
enum class Encoding {
    Utf8,         // LibreOffice Calc's default
    Utf8WithBom,  // Excel's "CSV UTF-8"
    Windows1251,  // Excel's plain "CSV" on a Russian Windows
    Utf16LE,      // Excel's "Unicode text", with its byte-order mark
    Utf16BE,
};

// What the first bytes of an input say about it.
struct Sniffed {
    Encoding encoding = Encoding::Utf8;
    std::size_t byteOrderMark = 0;  // bytes to skip
    std::string refusal;            // set for a spreadsheet file that is not text
};

// Looks at the start of the input (as much as is at hand): a byte-order
// mark, a ZIP (.xlsx, .ods) or an old binary .xls, and otherwise whether
// the bytes are valid UTF-8; if they are not, the text is Windows-1251.
Sniffed sniff(std::string_view head);

// The byte-order mark that an output in this encoding starts with.
std::string_view byteOrderMark(Encoding encoding);

// Converts text between UTF-8 and another encoding, a block at a time: an
// incomplete sequence at a block's end waits for the next block. A sequence
// that does not convert becomes U+FFFD towards UTF-8 and '?' the other way,
// so one bad byte spoils one cell, not the table.
class Transcoder {
   public:
    // No conversion at all for Utf8 and Utf8WithBom.
    static Transcoder fromUtf8(Encoding to);
    static Transcoder toUtf8(Encoding from);

    // Appends the conversion of in (after any bytes held back) to out. With
    // last set, held-back bytes count as a bad sequence.
    void convert(std::string_view in, std::string& out, bool last);

    // Whether bytes pass unchanged (UTF-8 to UTF-8).
    bool passesThrough() const {
        return other_ == Encoding::Utf8 || other_ == Encoding::Utf8WithBom;
    }

   private:
    enum class Direction { ToUtf8, FromUtf8 };
    Transcoder(Direction direction, Encoding other) : direction_(direction), other_(other) {}

    // Each converts what it can of text, appends it to out, and returns how
    // many bytes of text it used.
    std::size_t decode(std::string_view text, std::string& out, bool last) const;
    std::size_t encode(std::string_view text, std::string& out, bool last) const;

    Direction direction_;
    Encoding other_;  // the encoding on the other side of UTF-8
    std::string held_;
};

}  // namespace quorvel::batch
