// Reads that fail part-way and writes that fail: every row scored before the
// failure is written, then one line names the table and the line, exit 2.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "breaking_source.h"
#include "score_table.h"
#include "table_fixtures.h"

namespace quorvel::batch {
namespace {

const std::string header = testing::requiredHeader(';');
const std::string row = "M;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5\n";

using testing::BreakingSource;

std::string table(std::size_t rows) {
    std::string text = header;
    for (std::size_t i = 0; i < rows; ++i) text += row;
    return text;
}

// Output that takes limit bytes and then fails, as a full disk does.
class FullSink : public ByteSink {
   public:
    explicit FullSink(std::size_t limit) : limit_(limit) {}
    bool write(std::string_view bytes) override {
        if (taken_ + bytes.size() > limit_) {
            error_ = "ошибка записи (No space left on device)";
            return false;
        }
        taken_ += bytes.size();
        if (keep_) kept_.append(bytes);
        return true;
    }
    // What was written, when asked to keep it.
    void keep() { keep_ = true; }
    const std::string& kept() const { return kept_; }

   private:
    std::size_t limit_;
    std::size_t taken_ = 0;
    bool keep_ = false;
    std::string kept_;
};

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(FaultyStreams, AReadFailingInsideAQuotedFieldIsAReadFailure) {
    // The read fails inside the quoted note of the third row, on line 4.
    const std::string quoted = "note;" + header + "x;" + row + "\"a;\nb\";" + row + "\"cut;" + row;
    BreakingSource source(quoted, quoted.size() - row.size() + 3);
    StringSink sink;
    StringErrors err;
    EXPECT_EQ(scoreTable(source, sink, err, "-", {}), exitFormatError);
    EXPECT_EQ(lines(sink.bytes()), 4u);  // the header, then two rows, the second of two lines
    EXPECT_EQ(err.str(),
              "-:5: ошибка чтения (Connection reset by peer); строки до этой "
              "записаны\n");
}

TEST(FaultyStreams, AReadFailingAfterAWholeRowNamesTheLineAfterIt) {
    // Every row is whole when the read fails: the line named is the first
    // one not written, so a run from there repeats no row.
    const std::string text = table(3);
    BreakingSource source(text, text.size());
    StringSink sink;
    StringErrors err;
    EXPECT_EQ(scoreTable(source, sink, err, "-", {}), exitFormatError);
    EXPECT_EQ(lines(sink.bytes()), 4u);
    EXPECT_EQ(err.str(),
              "-:5: ошибка чтения (Connection reset by peer); строки до этой "
              "записаны\n");
}

TEST(FaultyStreams, ReadFailingPartWayKeepsEveryRowBeforeIt) {
    // 3000 rows; the read fails inside the 2982nd, on line 2983, after 2981
    // whole rows. The cut-off row is not scored as if it were whole.
    const std::size_t failAfter = header.size() + 2981 * row.size() + 10;
    BreakingSource source(table(3000), failAfter);
    StringSink sink;
    StringErrors err;
    EXPECT_EQ(scoreTable(source, sink, err, "-", {}), exitFormatError);
    EXPECT_EQ(lines(sink.bytes()), 1u + 2981u);
    EXPECT_EQ(err.str(),
              "-:2983: ошибка чтения (Connection reset by peer); строки до этой "
              "записаны\n");
}

TEST(FaultyStreams, ReadFailingAtOnceIsNoEmptyFile) {
    BreakingSource source(table(10), 0);
    StringSink sink;
    StringErrors err;
    EXPECT_EQ(scoreTable(source, sink, err, "data.csv", {}), exitFormatError);
    EXPECT_TRUE(sink.bytes().empty());
    EXPECT_NE(err.str().find("data.csv:1: ошибка чтения"), std::string::npos) << err.str();
}

TEST(FaultyStreams, FailedWriteStopsTheRunAtOnce) {
    BreakingSource source(table(200000), std::size_t(-1));  // 7 MB of table
    FullSink sink(100000);
    sink.keep();
    StringErrors err;
    EXPECT_EQ(scoreTable(source, sink, err, "big.csv", {.outputName = "out.csv"}), exitFormatError);
    // The line names the output and the first line of the table not in it.
    ASSERT_EQ(sink.kept().back(), '\n');
    EXPECT_EQ(err.str(),
              "out.csv: ошибка записи (No space left on device); "
              "не записаны строки таблицы с " +
                  std::to_string(lines(sink.kept()) + 1) + "-й\n");
    // The first failed block ends the reading: not the whole table was read.
    EXPECT_LT(source.reads(), 1000u);
}

TEST(FaultyStreams, OverlongHeaderIsTooLongNotEmpty) {
    std::string output;
    StringErrors err;
    EXPECT_EQ(
        scoreTable("sex," + std::string(17 << 20, 'a') + "\n" + row, output, err, "h.csv", {}),
        exitFormatError);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(err.str().find("h.csv:1: строка длиннее 16 МиБ"), 0u) << err.str();
}

TEST(FaultyStreams, OverlongLineEndsTheRunAfterTheRowsBeforeIt) {
    const std::string table = header + row + "M;" + std::string(17 << 20, '5') + "\n" + row;
    std::string output;
    StringErrors err;
    EXPECT_EQ(scoreTable(table, output, err, "long.csv", {}), exitFormatError);
    EXPECT_EQ(lines(output), 2u);
    EXPECT_EQ(err.str().find("long.csv:3: строка длиннее 16 МиБ"), 0u) << err.str();
}

TEST(FaultyStreams, ALineOfDelimitersIsTooWideNotMillionsOfFields) {
    // Each field would cost more than its one byte; the line stops at the
    // spreadsheets' width, quoted fields or not.
    std::string quoted;
    for (int i = 0; i < 20000; ++i) quoted += "\"x\";";
    for (const std::string& wide : {std::string(8 << 20, ';'), quoted}) {
        std::string table = header;
        table.append(row).append(wide).append("\n").append(row);
        std::string output;
        StringErrors err;
        EXPECT_EQ(scoreTable(table, output, err, "wide.csv", {}), exitFormatError);
        EXPECT_EQ(lines(output), 2u);
        EXPECT_EQ(err.str(),
                  "wide.csv:3: в строке больше 16384 полей; столько не "
                  "бывает в таблице с результатами 16PF\n");
    }
}

}  // namespace
}  // namespace quorvel::batch
