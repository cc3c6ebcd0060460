// Memory that runs out anywhere in a run: every allocation of a run fails in
// turn (this program's operator new counts them down). The run never aborts;
// it scores the table in full, or it writes whole rows up to some line and
// then one line saying that memory ran out there, naming the first line it
// did not write.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "book_jobs.h"
#include "score_table.h"
#include "score_workbook.h"
#include "table_fixtures.h"
#include "workbook_cells.h"
#include "zip_workbook.h"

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

// A book of some two megabytes of sheet, on disk: its part is cut into
// pieces, parsed, measured and written on fifteen jobs.
std::string bookOnDisk(std::FILE* file) {
    std::string sheet = "<worksheet><sheetData><row r=\"1\">";
    std::string header = "id;" + testing::requiredHeader(';');
    if (header.ends_with('\n')) header.pop_back();
    std::size_t column = 0;
    for (std::size_t at = 0; at <= header.size();) {
        const std::size_t end = std::min(header.find(';', at), header.size());
        sheet += "<c r=\"" + columnLetters(column++) + "1\" t=\"inlineStr\"><is><t>" +
                 header.substr(at, end - at) + "</t></is></c>";
        at = end + 1;
    }
    sheet += "</row>";
    for (int row = 2; row <= 6000; ++row) {
        const std::string n = std::to_string(row);
        sheet.append("<row r=\"").append(n).append("\"><c><v>").append(n);
        sheet.append("</v></c><c t=\"inlineStr\"><is><t>").append(row % 2 ? "M" : "ж");
        sheet.append("</t></is></c><c><v>")
            .append(std::to_string(16 + row % 30))
            .append("</v></c>");
        for (int factor = 0; factor < 16; ++factor)
            sheet += "<c><v>" + std::to_string(1 + (row + factor) % 10) + "</v></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return writeNewBook(
        fileno(file), "book",
        {{"xl/workbook.xml",
          "<workbook><sheets><sheet name=\"Л\" r:id=\"s\" xmlns:r=\"urn:r\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"s\" Type=\"t/worksheet\" "
          "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml", sheet}},
        "");
}

// The book scored with the allocation of that number failing (-1: none),
// into a file: the status, the size of the book written and the lines.
Outcome runBook(std::FILE* book, long failing) {
    std::FILE* written = std::tmpfile();
    FixedBuffer err;
    const ScoreOptions options{.jobs = 15};
    int status = exitFormatError;
    {
        // The archive opened as the command line opens it, before the run.
        ZipWorkbook archive(dup(fileno(book)), true, bookJobs(15).parsing);
        ZipWorkbookOutput output(dup(fileno(written)), "scored.xlsx", archive,
                                 bookJobs(15).deflating + 1);
        allocationsLeft = failing;
        status = scoreWorkbook(archive, output, err, "book.xlsx", "", options);
        allocationsLeft = -1;
    }
    std::fseek(written, 0, SEEK_END);
    const long size = std::ftell(written);
    std::fclose(written);
    return {status, std::to_string(size), err.text()};
}

TEST(MemoryFaults, ABookRunningOutOfMemoryOnAnyJobSaysSoInOneLine) {
    std::FILE* book = std::tmpfile();
    ASSERT_EQ(bookOnDisk(book), "");
    allocationsMade = 0;
    const Outcome whole = runBook(book, -1);
    const long allocations = allocationsMade;
    ASSERT_EQ(whole.status, exitScored) << whole.err;
    // Allocations across the run, on whichever thread makes them.
    int failures = 0;
    for (long failing = 0; failing < allocations; failing += allocations / 150 + 1) {
        const Outcome cut = runBook(book, failing);
        if (cut.status == exitScored && cut.err.empty()) {
            EXPECT_EQ(cut.output, whole.output) << "allocation " << failing << ": the book's size";
            continue;
        }
        ++failures;
        EXPECT_EQ(cut.status, exitFormatError) << "allocation " << failing << ": " << cut.err;
        EXPECT_EQ(cut.err, "book.xlsx: недостаточно памяти; книга не записана\n")
            << "allocation " << failing;
    }
    EXPECT_GT(failures, 0);
    std::fclose(book);
}

}  // namespace
}  // namespace quorvel::batch
