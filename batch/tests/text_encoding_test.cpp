#include "text_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

namespace quorvel::batch {
namespace {

// The conversion as iconv gives it with the scorer's rules for what does not
// convert: U+FFFD towards UTF-8 (skipping one byte of Windows-1251, one unit
// of UTF-16), '?' the other way (skipping one UTF-8 character by its lead).
std::string byIconv(const char* to, const char* from, std::string input, std::string_view bad,
                    std::size_t badUnit) {
    const iconv_t handle = iconv_open(to, from);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's own failure value
    EXPECT_NE(handle, reinterpret_cast<iconv_t>(-1));
    std::string out;
    char* source = input.data();
    std::size_t left = input.size();
    while (left > 0) {
        char block[256];
        char* target = block;
        std::size_t room = sizeof block;
        const std::size_t result = iconv(handle, &source, &left, &target, &room);
        out.append(block, sizeof block - room);
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        out.append(bad);
        std::size_t skip = badUnit;
        if (skip == 0) {
            const auto lead = static_cast<unsigned char>(*source);
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        skip = std::min(skip, left);
        source += skip;
        left -= skip;
    }
    iconv_close(handle);
    return out;
}

// The scorer's conversion of input handed over in pieces of `step` bytes.
std::string inPieces(Transcoder transcoder, const std::string& input, std::size_t step) {
    std::string out;
    for (std::size_t at = 0; at < input.size(); at += step)
        transcoder.convert(std::string_view(input).substr(at, step), out, false);
    transcoder.convert({}, out, true);
    return out;
}

struct Encoded {
    Encoding encoding;
    const char* name;
    std::size_t unit;  // bytes skipped past a bad sequence
};
constexpr Encoded encodings[] = {{Encoding::Windows1251, "WINDOWS-1251", 1},
                                 {Encoding::Utf16LE, "UTF-16LE", 2},
                                 {Encoding::Utf16BE, "UTF-16BE", 2}};

TEST(TextEncoding, DecodesAsIconvDoesWhateverTheBytesAndThePieces) {
    std::mt19937 random(1251);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
    for (const Encoded& e : encodings) {
        std::string every;  // every byte, and every pair of bytes as a unit
        for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
        std::vector<std::string> inputs = {every};
        for (int i = 0; i < 3000; ++i) {
            std::string text;
            for (int n = length(random); n > 0; --n) {
                // Now and then a surrogate's high byte, so that pairs and lone halves come up.
                const bool surrogate = e.unit == 2 && byte(random) < 40;
                text += static_cast<char>(surrogate ? 0xD8 + byte(random) % 8 : byte(random));
            }
            inputs.push_back(text);
        }
        for (const std::string& input : inputs) {
            const std::string expected = byIconv("UTF-8", e.name, input, "\xEF\xBF\xBD", e.unit);
            for (const std::size_t step : {std::size_t(1), std::size_t(3), input.size() + 1}) {
                ASSERT_EQ(inPieces(Transcoder::toUtf8(e.encoding), input, step), expected)
                    << e.name << ", pieces of " << step;
            }
        }
    }
}

TEST(TextEncoding, EncodesAsIconvDoes) {
    std::mt19937 random(16);
    // Latin, Cyrillic, the 1251 signs, others of the BMP, and beyond it.
    const std::u32string pool =
        U"aZ09 ;\"\tЖжЁёЇїЎў€№‰«»—™\u00A0\u0098\u4E2D\uFFFD\U0001F600\U00010348";
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1), length(0, 30);
    for (const Encoded& e : encodings) {
        for (int i = 0; i < 3000; ++i) {
            std::string utf8;
            for (std::size_t n = length(random); n > 0; --n) {
                const char32_t c = pool[pick(random)];
                if (c < 0x80) {
                    utf8 += static_cast<char>(c);
                } else if (c < 0x800) {
                    utf8 += static_cast<char>(0xC0 | c >> 6);
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                } else if (c < 0x10000) {
                    utf8 += static_cast<char>(0xE0 | c >> 12);
                    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                } else {
                    utf8 += static_cast<char>(0xF0 | c >> 18);
                    utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
                    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                }
            }
            const std::string expected = byIconv(e.name, "UTF-8", utf8, "?", 0);
            for (const std::size_t step : {std::size_t(1), std::size_t(2), utf8.size() + 1}) {
                ASSERT_EQ(inPieces(Transcoder::fromUtf8(e.encoding), utf8, step), expected)
                    << e.name << ", pieces of " << step;
            }
        }
    }
}

}  // namespace
}  // namespace quorvel::batch
