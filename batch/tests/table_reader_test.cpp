#include "table_reader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorvel::batch {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct ReadCase {
    std::string name;
    std::string input;
    char delimiter;
    Rows rows;

    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

class TableReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TableReaderTest, SplitsRecordsAndFields) {
    std::istringstream in(GetParam().input);
    TableReader reader(in);
    Rows rows;
    std::vector<std::string> fields;
    while (reader.next(GetParam().delimiter, fields) == TableReader::Status::Record) {
        rows.push_back(fields);
    }
    EXPECT_EQ(rows, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableReaderTest,
    ::testing::Values(
        ReadCase{"Plain", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
        ReadCase{"NoFinalLineEnd", "a;b\n1;2", ';', {{"a", "b"}, {"1", "2"}}},
        ReadCase{"Crlf", "a\tb\r\n1\t2\r\n", '\t', {{"a", "b"}, {"1", "2"}}},
        ReadCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "a,b\n",
                 ',',
                 {{"a", "b"}}},
        ReadCase{"PartialMarkIsData", "\xEF\xBBx,b\n", ',', {{"\xEF\xBBx", "b"}}},
        ReadCase{"QuotedDelimiterAndQuote",
                 "\"x,y\",\"say \"\"hi\"\"\"\n",
                 ',',
                 {{"x,y", "say \"hi\""}}},
        ReadCase{"QuotedLineEnds", "\"one\ntwo\",\"3\r\n4\"\r\n", ',', {{"one\ntwo", "3\r\n4"}}},
        ReadCase{"EmptyFields", ",,\n\"\",x,\n", ',', {{"", "", ""}, {"", "x", ""}}},
        ReadCase{"EmptyLinesSkipped", "a\n\n\r\nb\n\n", ',', {{"a"}, {"b"}}},
        ReadCase{"LoneCarriageReturnIsData", "a\rb,c\n", ',', {{"a\rb", "c"}}},
        ReadCase{"BareQuoteInsideField", "5\"5,x\n", ',', {{"5\"5", "x"}}},
        ReadCase{"NulBytes", std::string("a\0b,c\n", 6), ',', {{std::string("a\0b", 3), "c"}}}),
    [](const auto& info) { return info.param.name; });

TEST(TableReader, ReportsMalformedQuotingWithItsLine) {
    struct Case {
        std::string input;
        std::size_t line;
    };
    for (const Case& c : {Case{"a,b\n1,\"2\n3\n", 2}, Case{"a,b\n1,2\n\"x\"y,3\n", 3}}) {
        std::istringstream in(c.input);
        TableReader reader(in);
        std::vector<std::string> fields;
        TableReader::Status status;
        while ((status = reader.next(',', fields)) == TableReader::Status::Record) {
        }
        EXPECT_EQ(status, TableReader::Status::Malformed) << c.input;
        EXPECT_EQ(reader.line(), c.line) << c.input;
        EXPECT_FALSE(reader.problem().empty());
    }
}

TEST(TableReader, CountsLinesAcrossQuotedLineEnds) {
    std::istringstream in("h\n\"a\nb\"\n\nc\n");
    TableReader reader(in);
    std::vector<std::string> fields;
    std::vector<std::size_t> lines;
    while (reader.next(',', fields) == TableReader::Status::Record) lines.push_back(reader.line());
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 5}));
}

TEST(TableReader, FirstLineIsHandedBackToTheReader) {
    std::istringstream in(
        "\xEF\xBB\xBF"
        "a;b,c\r\n1;2\n");
    TableReader reader(in);
    EXPECT_EQ(reader.peekFirstLine(), "a;b,c");
    std::vector<std::string> fields;
    ASSERT_EQ(reader.next(';', fields), TableReader::Status::Record);
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b,c"}));
    ASSERT_EQ(reader.next(';', fields), TableReader::Status::Record);
    EXPECT_EQ(fields, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(reader.next(';', fields), TableReader::Status::End);
}

TEST(TableReader, ChoosesTheMostFrequentDelimiter) {
    EXPECT_EQ(chooseDelimiter("a,b,c"), ',');
    EXPECT_EQ(chooseDelimiter("a;b;c,d"), ';');
    EXPECT_EQ(chooseDelimiter("a\tb\tc;d,e"), '\t');
    EXPECT_EQ(chooseDelimiter("\"x;y;z\",a,b"), ',');  // quoted ones do not count
    EXPECT_EQ(chooseDelimiter("a;b,c"), ';');          // a tie goes to ';'
}

TEST(TableReader, WritesQuotesOnlyWhereNeeded) {
    std::ostringstream out;
    writeRecord(out, {"plain", "a;b", "say \"x\"", "two\nlines", "a,b"}, ';');
    EXPECT_EQ(out.str(), "plain;\"a;b\";\"say \"\"x\"\"\";\"two\nlines\";a,b\n");
}

}  // namespace
}  // namespace quorvel::batch
