#pragma once

// Scoring a whole text table, from a stream or from memory.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_stream.h"
#include "error_output.h"
#include "score_options.h"

namespace quorvel::batch {

// Reads a table from source and writes it to sink with the scores of every
// row, in the input's encoding. Result columns already in the table (from
// an earlier run) are filled in place; the others are added after the
// table's own. A problem with the table as a whole, or with reading or
// writing, goes to err as one line that names the table (name) and the line,
// after every row scored until then has been written. Blocks of rows are
// scored on options.jobs threads and written in input order: the output is
// the same for any number of jobs. Returns the exit status.
int scoreTable(ByteSource& source, ByteSink& sink, ErrorOutput& err, const std::string& name,
               const ScoreOptions& options);

// The same for a table held in memory; the output is appended to output.
int scoreTable(std::string_view input, std::string& output, ErrorOutput& err,
               const std::string& name, const ScoreOptions& options);

}  // namespace quorvel::batch
