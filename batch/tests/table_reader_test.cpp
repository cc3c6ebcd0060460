/*
 * Runs short texts through TableReader, which splits a text into records and fields, and
 * RecordSplitter, which finds where whole records end in a text that arrives in blocks. One set of
 * cases drives both: each input is read whole, then again in blocks of every size, and records and
 * line numbers must agree. The block test shows the order of calls: append a block, scan(), read
 * the records up to the end it returns, add linesToRecordEnd(), then cut() and erase those bytes.
 * The remaining tests cover line counts, malformed quoting, the choice of delimiter, quoting on
 * output and the size limit.
 */
#include "table_reader.h"

#include <gtest/gtest.h>

namespace quorvel::batch {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each case serves both parameterised tests, so its rows must hold for the input read whole and in
// blocks.
struct ReadCase {
    std::string name;
    std::string input;
    char delimiter;
    Rows rows;

    // Prints the name only, since inputs contain line ends and even a zero byte.
    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

class TableReaderTest : public ::testing::TestWithParam<ReadCase> {};

// The records of text, and (when asked) the line each begins on.
Rows readAll(std::string_view text, char delimiter, std::size_t firstLine = 1,
             std::vector<std::size_t>* lines = nullptr) {
    TableReader reader(text, firstLine);
    Rows rows;
    std::vector<std::string_view> fields;
    // Ends on malformed input as well as at the end of the text, so a wrongly refused record shows
    // up as missing rows.
    while (reader.next(delimiter, fields) == TableReader::Status::Record) {
        // The fields are views and the same vector is filled again by the next call, so their text
        // is copied into strings here.
        rows.emplace_back(fields.begin(), fields.end());
        if (lines) lines->push_back(reader.line());
    }
    return rows;
}

TEST_P(TableReaderTest, SplitsRecordsAndFields) {
    EXPECT_EQ(readAll(GetParam().input, GetParam().delimiter), GetParam().rows);
}

// Cut into blocks anywhere, the text gives the same records and line numbers.
TEST_P(TableReaderTest, BlocksOfWholeRecordsReadTheSame) {
    const std::string& text = GetParam().input;
    // The line numbers from one whole reading are what every block size has to reproduce.
    std::vector<std::size_t> wholeLines;
    readAll(text, GetParam().delimiter, 1, &wholeLines);
    for (std::size_t step = 1; step <= text.size(); ++step) {
        RecordSplitter splitter(GetParam().delimiter);
        std::string pending;
        Rows rows;
        std::vector<std::size_t> lines;
        std::size_t fed = 0, line = 1;
        // Goes on while bytes are unfed or unread. It relies on the last scan() reaching the end
        // of the text, which empties pending.
        while (fed < text.size() || !pending.empty()) {
            // Only the last block may close a record that has no line end, or settle that a final
            // CR is not the first half of a CR LF.
            const bool last = fed + step >= text.size();
            pending += text.substr(fed, step);
            fed += step;
            const std::size_t end = splitter.scan(pending, last);
            // No record is complete yet: pending keeps its bytes and the next block is added to
            // them. With "a,b\n1,2\n" in blocks of 3, "a,b" gives 0, then "a,b\n1," gives 4, and
            // "1," waits for the rest.
            if (end == 0) continue;
            for (const auto& row : readAll(std::string_view(pending).substr(0, end),
                                           GetParam().delimiter, line, &lines)) {
                rows.push_back(row);
            }
            // Added before cut(), while the count still belongs to the records just read. The next
            // block's reader then starts at the right line, 2 in the example above.
            line += splitter.linesToRecordEnd();
            splitter.cut();
            pending.erase(0, end);
        }
        EXPECT_EQ(rows, GetParam().rows) << "blocks of " << step;
        EXPECT_EQ(lines, wholeLines) << "blocks of " << step;
    }
}

// Edges the cases fix: an empty line is a record of one empty field, a delimiter at the very end
// leaves an empty last field, a final line end adds no record, and a quote in the middle of an
// unquoted field is an ordinary character.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableReaderTest,
    ::testing::Values(
        ReadCase{"Plain", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
        ReadCase{"NoFinalLineEnd", "a;b\n1;2", ';', {{"a", "b"}, {"1", "2"}}},
        ReadCase{"Crlf", "a\tb\r\n1\t2\r\n", '\t', {{"a", "b"}, {"1", "2"}}},
        ReadCase{"QuotedDelimiterAndQuote",
                 "\"x,y\",\"say \"\"hi\"\"\"\n",
                 ',',
                 {{"x,y", "say \"hi\""}}},
        ReadCase{"QuotedLineEnds", "\"one\ntwo\",\"3\r\n4\"\r\n", ',', {{"one\ntwo", "3\r\n4"}}},
        ReadCase{"EmptyFields", ",,\n\"\",x,\n", ',', {{"", "", ""}, {"", "x", ""}}},
        ReadCase{"EmptyLinesAreRecords", "a\n\n\r\nb\n\n", ',', {{"a"}, {""}, {""}, {"b"}, {""}}},
        ReadCase{"LoneCarriageReturnEndsALine", "a\rb,c\n", ',', {{"a"}, {"b", "c"}}},
        ReadCase{"CarriageReturnsOnly",
                 "a,b\r1,2\r\r3,4",
                 ',',
                 {{"a", "b"}, {"1", "2"}, {""}, {"3", "4"}}},
        ReadCase{"CarriageReturnBeforeTheEnd", "a,b\n1,5\r", ',', {{"a", "b"}, {"1", "5"}}},
        ReadCase{"QuotedLoneCarriageReturn", "\"x\ry\",z\n", ',', {{"x\ry", "z"}}},
        ReadCase{"BareQuoteInsideField", "5\"5,x\n", ',', {{"5\"5", "x"}}},
        ReadCase{"NulBytes", std::string("a\0b,c\n", 6), ',', {{std::string("a\0b", 3), "c"}}},
        // Plain stretches before and after a quoted line end and a CR.
        ReadCase{"PlainThenQuotedThenPlain",
                 "a,b\n1,2\n3,\"x\ny\"\n4,5\r\n6,7\n8,",
                 ',',
                 {{"a", "b"}, {"1", "2"}, {"3", "x\ny"}, {"4", "5"}, {"6", "7"}, {"8", ""}}}),
    [](const auto& info) { return info.param.name; });

TEST(TableReader, ReportsMalformedQuotingWithItsLine) {
    struct Case {
        std::string input;
        std::size_t line;
    };
    for (const Case& c : {Case{"a,b\n1,\"2\n3\n", 2}, Case{"a,b\n1,2\n\"x\"y,3\n", 3}}) {
        TableReader reader(c.input, 1);
        std::vector<std::string_view> fields;
        TableReader::Status status;
        // Passes over the good records, one in the first case and two in the second, to reach the
        // status that ends the reading.
        while ((status = reader.next(',', fields)) == TableReader::Status::Record) {
        }
        EXPECT_EQ(status, TableReader::Status::Malformed) << c.input;
        EXPECT_EQ(reader.line(), c.line) << c.input;
        EXPECT_FALSE(reader.problem().empty());
    }
}

TEST(TableReader, CountsLinesAcrossQuotedLineEnds) {
    TableReader reader("h\n\"a\nb\"\n\nc\rd\n", 1);
    std::vector<std::string_view> fields;
    std::vector<std::size_t> lines;
    while (reader.next(',', fields) == TableReader::Status::Record) lines.push_back(reader.line());
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4, 5, 6}));
}

TEST(TableReader, SplitterCountsTheLinesBeforeEachCut) {
    RecordSplitter splitter(',');
    const std::string text = "a,\"x\r\ny\"\r\nb\rc\n\nd";
    // Five line ends precede "d": the CR LF inside the quotes, the one after them, the lone CR and
    // two line feeds.
    EXPECT_EQ(splitter.scan(text, false), text.size() - 1);  // "d" may go on
    EXPECT_EQ(splitter.linesToRecordEnd(), 5u);
    // Unlike the splitter, firstLine() stops at the first line end even inside quotes, and leaves
    // out its CR.
    EXPECT_EQ(firstLine(text), "a,\"x");
}

TEST(TableReader, SplitterCountsLongStretchesOfLineFeeds) {
    // Lines counted many bytes at a time: runs of empty lines long enough to
    // fill a byte's count, stretches of every length around sixteen.
    for (const std::size_t feeds :
         {std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(17), std::size_t(4080),
          std::size_t(4096), std::size_t(100000)}) {
        // Seven leading characters shift the line feeds against any grouping by sixteen. They
        // belong to the first line and add none.
        for (const std::size_t offset : {std::size_t(0), std::size_t(7)}) {
            for (const bool withFields : {false, true}) {
                std::string text(offset, 'x');
                for (std::size_t i = 0; i < feeds; ++i)
                    text += withFields && i % 3 == 0 ? "a;b\n" : "\n";
                RecordSplitter splitter(';');
                // The tail has no line end and more text may follow, so the scan must stop just
                // before it.
                EXPECT_EQ(splitter.scan(text + "tail", false), text.size()) << feeds;
                EXPECT_EQ(splitter.linesToRecordEnd(), feeds) << feeds << " " << offset;
            }
        }
    }
}

TEST(TableReader, ChoosesTheMostFrequentDelimiter) {
    EXPECT_EQ(chooseDelimiter("a,b,c"), ',');
    EXPECT_EQ(chooseDelimiter("a;b;c,d"), ';');
    EXPECT_EQ(chooseDelimiter("a\tb\tc;d,e"), '\t');
    // Two semicolons in quotes against two commas outside: if the quoted ones counted, this would
    // be a tie and go to ';'.
    EXPECT_EQ(chooseDelimiter("\"x;y;z\",a,b"), ',');  // quoted ones do not count
    EXPECT_EQ(chooseDelimiter("a;b,c"), ';');          // a tie goes to ';'
}

TEST(TableReader, WritesQuotesOnlyWhereNeeded) {
    std::string out;
    // The comma in the last field needs no quotes because the delimiter here is ';'. Quotes inside
    // a field are doubled.
    writeRecord(out, {"plain", "a;b", "say \"x\"", "two\nlines", "a,b"}, ';');
    EXPECT_EQ(out, "plain;\"a;b\";\"say \"\"x\"\"\";\"two\nlines\";a,b\n");
}

TEST(TableReader, RefusesARecordBeyondTheLimit) {
    // The second record is longer than the limit by its "1," alone. The header before it must
    // still be read, and the refusal must carry the big record's own line.
    const std::string huge = "a,b\n1," + std::string(recordLimit, '7') + "\n2,3\n";
    TableReader reader(huge, 1);
    std::vector<std::string_view> fields;
    ASSERT_EQ(reader.next(',', fields), TableReader::Status::Record);
    EXPECT_EQ(reader.next(',', fields), TableReader::Status::Malformed);
    EXPECT_EQ(reader.line(), 2u);
    EXPECT_NE(reader.problem().find("16 МиБ"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::batch
