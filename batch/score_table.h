#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace quorvel::batch {

inline constexpr int exitScored = 0;       // every row was scored
inline constexpr int exitSomeRefused = 1;  // some rows were refused; all were written
inline constexpr int exitFormatError = 2;  // usage, unreadable file, missing column, bad quoting

// Reads a table from in and writes it to out with the scores of every row
// added. A problem with the table as a whole goes to err as one line that
// names the table (name) and the line. Returns the exit status.
int scoreTable(std::istream& in, std::ostream& out, std::ostream& err, const std::string& name,
               bool raw);

}  // namespace quorvel::batch
