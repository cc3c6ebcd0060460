/*
 * Checks the UTF-8 reader at two levels. The parameterized suite feeds readUtf8 one text per case
 * and compares the character, the length and the cut-off flag; a separate test runs decodeUtf8
 * over a text that mixes good and broken sequences.
 */
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvel::form {
namespace {

struct SequenceCase {
    // Becomes the suffix of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    std::string name;
    std::string text;
    std::optional<char32_t> character;
    std::size_t length;
    bool cutOff;
};

class Utf8SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8SequenceTest, ReadsOneSequenceStrictly) {
    const SequenceCase& c = GetParam();
    const Utf8Sequence read = readUtf8(c.text);
    EXPECT_EQ(read.character, c.character);
    // The length counts for broken input too, because decodeUtf8 steps forward by it.
    EXPECT_EQ(read.length, c.length);
    EXPECT_EQ(read.cutOff, c.cutOff);
}

// The bytes E0 80 AF are well formed in shape and fail only on their value, 0x2F, hence length 3;
// C0 cannot lead at all, hence length 1.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8SequenceTest,
    ::testing::Values(SequenceCase{"Ascii", "Ab", U'A', 1, false},
                      SequenceCase{"Cyrillic", "\xD0\x96!", U'Ж', 2, false},
                      SequenceCase{"ThreeBytes", "\xE2\x80\x94", U'—', 3, false},
                      SequenceCase{"FourBytes", "\xF0\x9F\x99\x82", U'\U0001F642', 4, false},
                      SequenceCase{"LoneContinuation", "\x80", std::nullopt, 1, false},
                      SequenceCase{"OverlongTwo", "\xC0\xAF", std::nullopt, 1, false},
                      SequenceCase{"OverlongThree", "\xE0\x80\xAF", std::nullopt, 3, false},
                      SequenceCase{"Surrogate", "\xED\xA0\x80", std::nullopt, 3, false},
                      SequenceCase{"PastTheLast", "\xF4\x90\x80\x80", std::nullopt, 4, false},
                      SequenceCase{"LeadTooHigh", "\xF5\x80\x80\x80", std::nullopt, 1, false},
                      // A broken sequence ends before the byte that breaks
                      // it: that byte is read on its own.
                      SequenceCase{"BrokenByAscii",
                                   "\xD0"
                                   "A",
                                   std::nullopt, 1, false},
                      SequenceCase{"CutOff", "\xE2\x80", std::nullopt, 2, true}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST(Utf8Text, DecodesAMalformedSequenceAsTheReplacementCharacter) {
    // The literal is split because an A right after \xFF would be read as another hex digit.
    EXPECT_EQ(decodeUtf8("\xD0\x96\xFF"
                         "A\xE2"),
              U"Ж\uFFFDA\uFFFD");
}

}  // namespace
}  // namespace quorvel::form
