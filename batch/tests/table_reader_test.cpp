#include "table_reader.h"

#include <gtest/gtest.h>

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
    StringSource source(GetParam().input);
    TextInput in(source);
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
        ReadCase{"QuotedDelimiterAndQuote",
                 "\"x,y\",\"say \"\"hi\"\"\"\n",
                 ',',
                 {{"x,y", "say \"hi\""}}},
        ReadCase{"QuotedLineEnds", "\"one\ntwo\",\"3\r\n4\"\r\n", ',', {{"one\ntwo", "3\r\n4"}}},
        ReadCase{"EmptyFields", ",,\n\"\",x,\n", ',', {{"", "", ""}, {"", "x", ""}}},
        ReadCase{"EmptyLinesSkipped", "a\n\n\r\nb\n\n", ',', {{"a"}, {"b"}}},
        ReadCase{"LoneCarriageReturnEndsALine", "a\rb,c\n", ',', {{"a"}, {"b", "c"}}},
        ReadCase{
            "CarriageReturnsOnly", "a,b\r1,2\r\r3,4", ',', {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        ReadCase{"CarriageReturnBeforeTheEnd", "a,b\n1,5\r", ',', {{"a", "b"}, {"1", "5"}}},
        ReadCase{"QuotedLoneCarriageReturn", "\"x\ry\",z\n", ',', {{"x\ry", "z"}}},
        ReadCase{"BareQuoteInsideField", "5\"5,x\n", ',', {{"5\"5", "x"}}},
        ReadCase{"NulBytes", std::string("a\0b,c\n", 6), ',', {{std::string("a\0b", 3), "c"}}}),
    [](const auto& info) { return info.param.name; });

TEST(TableReader, ReportsMalformedQuotingWithItsLine) {
    struct Case {
        std::string input;
        std::size_t line;
    };
    for (const Case& c : {Case{"a,b\n1,\"2\n3\n", 2}, Case{"a,b\n1,2\n\"x\"y,3\n", 3}}) {
        StringSource source(c.input);
        TextInput in(source);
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
    StringSource source("h\n\"a\nb\"\n\nc\rd\n");
    TextInput in(source);
    TableReader reader(in);
    std::vector<std::string> fields;
    std::vector<std::size_t> lines;
    while (reader.next(',', fields) == TableReader::Status::Record) lines.push_back(reader.line());
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 5, 6}));
}

TEST(TableReader, FirstLineIsHandedBackToTheReader) {
    StringSource source(
        "\xEF\xBB\xBF"
        "a;b,c\r\n1;2\n");
    TextInput in(source);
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
    StringSink sink;
    TextOutput out(sink, Encoding::Utf8);
    writeRecord(out, {"plain", "a;b", "say \"x\"", "two\nlines", "a,b"}, ';');
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(sink.bytes(), "plain;\"a;b\";\"say \"\"x\"\"\";\"two\nlines\";a,b\n");
}

TEST(TableReader, RefusesARecordBeyondTheLimit) {
    const std::string huge = "a,b\n1," + std::string(TableReader::recordLimit, '7') + "\n2,3\n";
    StringSource source(huge);
    TextInput in(source);
    TableReader reader(in);
    std::vector<std::string> fields;
    ASSERT_EQ(reader.next(',', fields), TableReader::Status::Record);
    EXPECT_EQ(reader.next(',', fields), TableReader::Status::Malformed);
    EXPECT_EQ(reader.line(), 2u);
    EXPECT_NE(reader.problem().find("16 МиБ"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::batch
