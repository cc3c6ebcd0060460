#pragma once

// The one reader of UTF-8: a sequence at a time, strictly.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::form {

// What the sequence at the start of a text holds.
struct Utf8Sequence {
    // Its character; nothing for a malformed or overlong sequence, a
    // surrogate, a value past U+10FFFF, or one cut off by the text's end.
    std::optional<char32_t> character;
    // The bytes it takes (at least one): a malformed one up to the byte
    // that breaks it, a cut-off one to the text's end.
    std::size_t length = 1;
    bool cutOff = false;  // the text ends inside it
};

// text must not be empty.
Utf8Sequence readUtf8(std::string_view text);

// The text's characters, a malformed sequence as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

}  // namespace quorvel::form
