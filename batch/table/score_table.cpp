// A text table scored: its blocks of records scored here or on the jobs,
// and taken back in order.

#include "score_table.h"

#include <memory>
#include <optional>
#include <vector>

#include "job_pool.h"
#include "out_of_memory.h"
#include "table_run.h"

namespace quorvel::batch {
namespace {

// Blocks in flight on the jobs: a fixed few, whatever their number; with
// sheets fewer, so that what waits to be drawn stays a few megabytes.
constexpr std::size_t blocksInFlight = 16, sheetBlocksAhead = 4;

// The run's blocks, scored on the jobs (or here, with one) and taken in order.
int scoreBlocks(TableRun& run, const ScoreOptions& options) {
    const BlockScorer& scorer = run.formed().scorer();
    // As many jobs as there are threads to be had; with one, the blocks
    // are scored here. A job puts its scored block into a slot made
    // beforehand, so that it allocates nothing outside the scoring, which
    // keeps its own failures. Made after the slots, the pool is gone before them.
    // Each slot keeps its output's room for the next block it takes: memory
    // stays the same at any number of jobs, and the jobs' own allocator
    // arenas do not fill with blocks freed elsewhere.
    std::vector<std::optional<ScoredBlock>> slots;
    std::unique_ptr<JobPool> pool = startJobPool(options.jobs);
    if (pool)
        slots.resize(
            std::min(pool->capacity(), options.sheets ? sheetBlocksAhead : blocksInFlight));
    const std::size_t inFlight = slots.size();
    std::vector<std::string> spareOutputs(inFlight);

    std::size_t submitted = 0, written = 0;
    bool inputEnded = false;
    while (true) {
        while (pool && !inputEnded && submitted - written < inFlight) {
            std::optional<Block> block = run.nextBlock();
            if (!block) {
                inputEnded = true;
                break;
            }
            std::optional<ScoredBlock>& slot = slots[submitted % inFlight];
            pool->submit(submitted,
                         [&scorer, &slot, block = std::move(*block),
                          output = std::move(spareOutputs[submitted % inFlight])]() mutable {
                             slot.emplace(scorer.score(block, std::move(output)));
                         });
            ++submitted;
        }
        ScoredBlock scored;
        if (pool) {
            if (written == submitted) break;
            pool->wait(written);
            std::optional<ScoredBlock>& slot = slots[written++ % inFlight];
            scored = std::move(*slot);
            slot.reset();
        } else {
            std::optional<Block> block = run.nextBlock();
            if (!block) break;
            scored = scorer.score(*block);
        }
        const std::optional<int> ended = run.take(scored);
        if (pool) spareOutputs[(written - 1) % inFlight] = std::move(scored.output);
        if (ended) return *ended;
    }
    return run.finish();
}

}  // namespace

int scoreTable(ByteSource& source, ByteSink& sink, ErrorOutput& err, const std::string& name,
               const ScoreOptions& options) {
    return unlessOutOfMemory(
        [&] {
            TableRun run(source, sink, err, name, options);
            return unlessOutOfMemory(
                [&] {
                    const std::optional<int> ended = run.start();
                    return ended ? *ended : scoreBlocks(run, options);
                },
                [&] { return run.outOfMemoryEnd(); });
        },
        // before anything was read
        [&] { return refuseRun(err, name + ":1", outOfMemory); });
}

int scoreTable(std::string_view input, std::string& output, ErrorOutput& err,
               const std::string& name, const ScoreOptions& options) {
    StringSource source(input);
    StringSink sink;
    const int status = scoreTable(source, sink, err, name, options);
    output += sink.bytes();
    return status;
}

}  // namespace quorvel::batch
