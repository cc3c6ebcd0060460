#pragma once

// The checks on quorvel-score's outputs made before anything is read or
// written: none replaces the input or another output, and each is named
// for the kind of file it gets.

#include <string>

#include "score_arguments.h"

namespace quorvel::score {

enum class OutputKind { Text, Xlsx, Ods };

// Why an output's name promises another kind of file than it gets (other
// programs refuse an .ods that holds an .xlsx), or "" when it does not; a
// name without a known extension promises nothing.
std::string misnamedOutput(const std::string& path, OutputKind kind);

// Why the run's outputs would replace its input (open at fd) or each
// other, or "".
std::string collision(int input, const ScoreArguments& run);

}  // namespace quorvel::score
