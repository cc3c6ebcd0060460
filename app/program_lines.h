#pragma once

// quorvel-score's own lines on standard error: each names the program.

#include <initializer_list>
#include <iostream>
#include <string_view>

#include "score_options.h"

namespace quorvel::score {

inline constexpr std::string_view programPrefix = "quorvel-score: ";

// One line of those pieces after the program's name.
inline void say(std::initializer_list<std::string_view> pieces) {
    std::cerr << programPrefix;
    for (const std::string_view piece : pieces) std::cerr << piece;
    std::cerr << '\n';
}

// A command line that cannot be run: its line, with where help is, and the status.
inline int usageError(std::string_view message) {
    say({message, " (см. quorvel-score --help)"});
    return batch::exitFormatError;
}

}  // namespace quorvel::score
