#pragma once

// quorvel-score's command line: what a run is asked to do.

#include <string>
#include <variant>

#include "score_options.h"

namespace quorvel::score {

struct ScoreArguments {
    batch::ScoreOptions options;
    std::string sheet;       // --sheet: the book's sheet to score
    std::string output;      // -o, or "" for standard output
    std::string sheetsPath;  // --sheets, or ""
    std::string reportPath;  // --report (.pdf or .svg), or ""
    std::string file = "-";  // the input, "-" for standard input
};

// The arguments, or the exit status of a command line that ends here:
// --help and --version answered, or a usage error with its line written.
std::variant<ScoreArguments, int> parseArguments(int argc, char** argv);

}  // namespace quorvel::score
