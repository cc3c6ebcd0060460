// Memory that runs out anywhere in a run: every allocation of a run fails in
// turn (this program's operator new counts them down). The run never aborts;
// it scores the table in full, or it writes whole rows up to some line and
// then one line saying that memory ran out there, naming the first line it
// did not write.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "score_table.h"
#include "table_fixtures.h"

namespace {

// Allocations until one fails; below zero, none fails.
std::atomic<long> allocationsLeft{-1};
std::atomic<long> allocationsMade{0};

}  // namespace

void* operator new(std::size_t size) {
    allocationsMade.fetch_add(1, std::memory_order_relaxed);
    if (allocationsLeft.load(std::memory_order_relaxed) >= 0 &&
        allocationsLeft.fetch_sub(1, std::memory_order_relaxed) == 0) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace quorvel::batch {
namespace {

std::string table() {
    std::string text = "id;" + testing::requiredHeader(';');
    for (int row = 1; row <= 40; ++row) {
        text += std::to_string(row) + (row % 2 ? ";M;" : ";ж;") + std::to_string(16 + row % 30) +
                testing::sameFactors(';', row % 5 ? "5" : "5,5") + "\n";
    }
    return text;
}

struct Outcome {
    int status;
    std::string output, err;
};

// Error lines into a fixed buffer, so that only the run allocates.
class FixedBuffer : public ErrorOutput {
   public:
    void write(std::string_view text) override {
        const std::size_t taken = std::min(text.size(), sizeof text_ - used_);
        std::copy_n(text.data(), taken, text_ + used_);
        used_ += taken;
    }
    std::string text() const { return std::string(text_, used_); }

   private:
    char text_[4096];
    std::size_t used_ = 0;
};

// Scores the table with the allocation of that number failing (-1: none).
Outcome run(const std::string& input, unsigned jobs, long failing) {
    StringSource source(input);
    StringSink sink(1 << 20);  // room made beforehand, for the same reason
    FixedBuffer err;
    const std::string name = "t.csv";
    // Small blocks: many of them, on every job.
    const ScoreOptions options{.jobs = jobs, .blockSize = 200};
    allocationsLeft = failing;
    const int status = scoreTable(source, sink, err, name, options);
    allocationsLeft = -1;
    return {status, sink.bytes(), err.text()};
}

class MemoryFaultsTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(MemoryFaultsTest, EveryAllocationFailingInTurnLosesNoWholeRow) {
    const std::string input = table();
    allocationsMade = 0;
    const Outcome whole = run(input, GetParam(), -1);
    const long allocations = allocationsMade;
    ASSERT_EQ(whole.status, exitScored) << whole.err;
    ASSERT_GT(allocations, 50);  // enough places to fail in

    int failures = 0;
    for (long failing = 0; failing < allocations + 50; ++failing) {
        const Outcome cut = run(input, GetParam(), failing);
        if (cut.status == exitScored && cut.output == whole.output && cut.err.empty()) continue;
        ++failures;
        ASSERT_EQ(cut.status, exitFormatError) << "allocation " << failing << ": " << cut.err;
        // Whole lines of the full output, and the first line not written named.
        ASSERT_EQ(whole.output.compare(0, cut.output.size(), cut.output), 0) << failing;
        ASSERT_TRUE(cut.output.empty() || cut.output.back() == '\n') << failing;
        const long written = std::count(cut.output.begin(), cut.output.end(), '\n');
        EXPECT_EQ(cut.err, "t.csv:" + std::to_string(written + 1) +
                               ": недостаточно памяти; строки до этой записаны\n")
            << "allocation " << failing;
    }
    EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Jobs, MemoryFaultsTest, ::testing::Values(1u, 4u));

}  // namespace
}  // namespace quorvel::batch
