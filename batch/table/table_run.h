#pragma once

// One run of the scorer over one text table, a step at a time: its header
// found and written, then its blocks of records cut, scored (here, on the
// jobs, or by another copy of the program) and taken back in table order.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "block_scorer.h"
#include "byte_stream.h"
#include "error_output.h"
#include "score_options.h"
#include "sheet_columns.h"
#include "text_stream.h"

namespace quorvel::batch {

class BlockCutter;

// Each step that ends the run says so on err in one line, after every row
// scored until then has been written, and gives the exit status. Memory
// running out is the caller's to catch (see outOfMemoryEnd). The run keeps
// the references it is made with, the name and the options too.
class TableRun {
   public:
    TableRun(ByteSource& source, ByteSink& sink, ErrorOutput& err, const std::string& name,
             const ScoreOptions& options);
    ~TableRun();

    // Opens and decodes the input, finds the header and writes it; the exit
    // status where the run ends there.
    std::optional<int> start();
    // Once started: what its blocks are scored for, and the scorer of its own.
    const FormedScorer& formed() const { return *formed_; }
    // The next block of records, or nothing at the end of the input.
    std::optional<Block> nextBlock();
    // The next block scored, in table order: its rows written, its sheets
    // and figures passed on; the exit status where the run ends with it.
    // The block's output text is left for the caller to use again.
    std::optional<int> take(ScoredBlock& scored);
    // After the last block: the exit status.
    int finish();
    // Where memory ran out: the rows taken are written, and the line named
    // is the first one not written.
    int outOfMemoryEnd();

   private:
    struct Header;

    // How big its blocks are: with sheets, small, so that a few in flight
    // hold a few megabytes of waiting sheets whatever the jobs.
    std::size_t blockSize() const;

    int fail(const std::string& where, const std::string& message);
    std::string at(std::size_t line) const;
    int writeFailure();
    int readFailure(std::size_t line);
    std::size_t recordEnd(std::size_t from, char delimiter, bool& ended);
    std::optional<Header> findHeader();
    bool readCandidate(std::size_t offset, std::size_t line, std::optional<char> named,
                       std::optional<Header>& header);
    bool prepareNamedColumns(const Header& header);
    void writeHeader(const Header& header, const ResultLayout& layout);

    TextInput input_;
    TextOutput output_;
    ErrorOutput& err_;
    const std::string& name_;
    const ScoreOptions& options_;
    std::string text_;    // read but not yet cut into blocks
    bool ended_ = false;  // the input has nothing more to read
    std::optional<SheetColumns> sheets_;
    std::optional<std::size_t> groupColumn_;  // the report's groups
    std::size_t nextLine_ = 1;                // the first line not yet written
    std::unique_ptr<FormedScorer> formed_;
    std::unique_ptr<BlockCutter> cutter_;
    bool allScored_ = true, unterminated_ = false;
};

}  // namespace quorvel::batch
