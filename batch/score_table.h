#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "byte_stream.h"

namespace quorvel::batch {

inline constexpr int exitScored = 0;       // every row was scored
inline constexpr int exitSomeRefused = 1;  // some rows were refused; all were written
inline constexpr int exitFormatError = 2;  // usage, unreadable input, failed write, bad table

// Reads a table from source and writes it to sink with the scores of every
// row, in the input's encoding. Result columns already in the table (from
// an earlier run) are filled in place; the others are added after the
// table's own. A problem with the table as a whole, or with reading or
// writing, goes to err as one line that names the table (name) and the line,
// after every row scored until then has been written. Returns the exit status.
int scoreTable(ByteSource& source, ByteSink& sink, std::ostream& err, const std::string& name,
               bool raw);

// The same for a table held in memory; the output is appended to output.
int scoreTable(std::string_view input, std::string& output, std::ostream& err,
               const std::string& name, bool raw);

}  // namespace quorvel::batch
