#pragma once

// One run of quorvel-score: its input scored into its outputs (a table or
// a book, and the result sheets), each put in place only when whole.

#include <string>

#include "score_arguments.h"

namespace quorvel::score {

// Scores the input open at fd, named name in the program's lines, into the
// run's outputs. Returns the exit status.
int scoreInto(int fd, const std::string& name, ScoreArguments& run);

}  // namespace quorvel::score
