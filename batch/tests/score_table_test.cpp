/*
 * Runs scoreTable over whole tables held in strings and compares the status, the output text and
 * the error text. The input columns come back as written, followed by the results: a man's row
 * fills the FM columns, a woman's the FW columns, and the other six stay empty. A row that cannot
 * be scored stays in the output with its reason in the error column, while a problem with the
 * table as a whole goes to the error text with the file's name. The expected scores are mostly
 * written out; the raw ones are compared with the scoring functions themselves.
 */
#include "score_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <charconv>
#include <sstream>

#include "factor_fixtures.h"
#include "profile_scales.h"
#include "psychological_sex.h"
#include "table_fixtures.h"
#include "table_reader.h"

namespace quorvel::batch {
namespace {

struct ScoredTable {
    int status;
    std::string out;
    std::string err;
};

// The file name serves the messages, which begin with it; the table itself comes from the string.
// With raw set, thirteen more columns follow the usual fourteen.
ScoredTable score(const std::string& table, bool raw = false) {
    std::string out;
    StringErrors err;
    const int status = scoreTable(table, out, err, "people.csv", {.raw = raw});
    return {status, out, err.str()};
}

// The fixture starts with the delimiter so that it can follow other columns; the first character
// is cut where the caller writes its own.
const std::string factorNames = testing::factorHeader(';').substr(1);
const std::string results = "FM1;FM2;FM3;FM4;FM5;FM6;FW1;FW2;FW3;FW4;FW5;FW6;Psex;error";

// The value sixteen times, between delimiters.
std::string repeat(const std::string& value, char delimiter) {
    return testing::sameFactors(delimiter, value).substr(1);
}

// With semicolons between fields a comma is free to be the decimal mark. The woman's "30,0" and
// "5,0" are read as 30 and 5, yet her fields come back spelled as they were.
TEST(ScoreTable, SemicolonsWithDecimalCommas) {
    const ScoredTable run =
        score("id;sex;age;" + factorNames + "\n" + "1;M;30;" + repeat("5", ';') + "\n" +
              "2;ж;30,0;" + repeat("5,0", ';') + "\n" + "3;муж;30;" + repeat("5,5", ';') + "\n");
    EXPECT_EQ(run.status, exitScored) << run.err;
    std::istringstream lines(run.out);
    std::string header, man, woman, fractional;
    std::getline(lines, header);
    std::getline(lines, man);
    std::getline(lines, woman);
    std::getline(lines, fractional);
    EXPECT_EQ(header, "id;sex;age;" + factorNames + ";" + results);
    EXPECT_EQ(man, "1;M;30;" + repeat("5", ';') + ";5;5;5;4;5;5;;;;;;;Мужской профиль;");
    EXPECT_EQ(woman, "2;ж;30,0;" + repeat("5,0", ';') + ";;;;;;;4;5;5;4;5;5;Мужской профиль;");
    // Every factor 5.5: the fifth men's scale is 5.4792, shown as 5.
    const std::string prefix = "3;муж;30;" + repeat("5,5", ';') + ";";
    // Has to hold before the next line, because substr throws when its start lies past the end of
    // the string.
    ASSERT_EQ(fractional.substr(0, prefix.size()), prefix);
    std::istringstream added(fractional.substr(prefix.size()));
    std::string fm5;
    // Each read overwrites the last, so after five of them the variable holds the fifth result,
    // FM5.
    for (int column = 0; column < 5; ++column) std::getline(added, fm5, ';');
    EXPECT_EQ(fm5, "5");
    EXPECT_TRUE(run.err.empty());
}

TEST(ScoreTable, CommasQuotingBomAndCrlf) {
    std::string factors = "A,B,C,E,F,G,H,I,L,M,N,O,Q1,Q2,Q3,Q4";
    // In the second row substr(2) drops one value and its comma, making room for the quoted "5,5"
    // as factor A, so the row still has sixteen factors. That half point in one factor leaves all
    // the rounded scores as in the first row.
    const ScoredTable run = score(
        "\xEF\xBB\xBF"
        "note,SEX,Age," +
        factors + "\r\n" + "\"Иванов, И.\",f,30," + repeat("5", ',') + "\r\n" +
        "\"decimal comma\",f,30,\"5,5\"," + repeat("5", ',').substr(2) + "\r\n");
    EXPECT_EQ(run.status, exitScored) << run.err;
    // The output keeps the input's byte-order mark, as Excel wants it, its
    // line ends and its quotes, also where no field needs them.
    const std::string results = ",,,,,,,4,5,5,4,5,5,Мужской профиль,";
    EXPECT_EQ(run.out,
              "\xEF\xBB\xBF"
              "note,SEX,Age," +
                  factors + ",FM1,FM2,FM3,FM4,FM5,FM6,FW1,FW2,FW3,FW4,FW5,FW6,Psex,error\r\n" +
                  "\"Иванов, И.\",f,30," + repeat("5", ',') + results + "\r\n" +
                  // A quoted field may hold a decimal comma, as LibreOffice Calc writes it.
                  "\"decimal comma\",f,30,\"5,5\"," + repeat("5", ',').substr(2) + results +
                  "\r\n");
}

TEST(ScoreTable, RefusedRowsCarryTheWindowsMessages) {
    std::string names = "sex\tage";
    for (const char* n :
         {"A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"}) {
        names += std::string("\t") + n;
    }
    // Each row fails for a different reason: age too high, factor too low, age empty, sex unknown,
    // fields missing. None of them stops the rows after it.
    const ScoredTable refused = score(
        names + "\n" + "M\t70\t" + repeat("5", '\t') + "\n" + "M\t30\t" + repeat("0", '\t') + "\n" +
        "M\t\t" + repeat("5", '\t') + "\n" + "X\t30\t" + repeat("5", '\t') + "\n" + "F\t30\t5\n");
    EXPECT_EQ(refused.status, exitSomeRefused);
    std::istringstream lines(refused.out);
    std::string line;
    std::getline(lines, line);
    // Twelve scores and the verdict stay empty, each with a tab before it; the message's own tab
    // follows. The short row is first padded with 15 tabs, from 3 fields to 18, so that its
    // message still lands under the error column.
    const std::string emptyResults(13, '\t');
    // The window's message, then the cell: its column and its value.
    const std::string expected[] = {
        "M\t70\t" + repeat("5", '\t') + emptyResults +
            "\tНедопустимый возраст, программа предназначена для диапазона 16-50 лет, проверьте "
            "и исправьте: столбец «age», значение «70»",
        "M\t30\t" + repeat("0", '\t') + emptyResults +
            "\tОшибочное значение факторов, диапазон допустимых значений: 1-10, проверьте и "
            "исправьте: столбец «A», значение «0»",
        "M\t\t" + repeat("5", '\t') + emptyResults +
            "\tПустой ввод, проверьте и исправьте: столбец «age» пуст",
        "X\t30\t" + repeat("5", '\t') + emptyResults +
            "\tНеизвестное значение пола: столбец «sex», значение «X»; ожидается M, male, м, муж, "
            "муж., мужской или мужчина или F, female, ж, жен, жен., женский или женщина",
        "F\t30\t5" + std::string(15, '\t') + emptyResults +
            "\tЧисло полей в строке (3) не совпадает с заголовком (18)",
    };
    for (const std::string& want : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, want);
    }
    // Nothing may follow the five rows, so a row written twice would show here.
    EXPECT_FALSE(std::getline(lines, line));
}

// Knows nothing of quotes, so it suits lines without quoted fields. Empty fields are kept, also at
// the end: "a;;" gives three, and an empty line gives one.
std::vector<std::string> split(const std::string& line, char delimiter) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == delimiter) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// A raw value, written with the table's decimal mark.
double number(std::string text) {
    // from_chars takes a point as the decimal mark whatever the locale, so a comma has to be
    // turned into one first.
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use. Comparing the end as well
    // makes "5x" fail instead of passing as 5.
    EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << text;
    return value;
}

TEST(ScoreTable, RawColumnsGiveTheExactDoubles) {
    const ScoredTable run =
        score("sex;age;" + factorNames + "\nM;30;" + repeat("5", ';') + "\n", true);
    EXPECT_EQ(run.status, exitScored);
    std::istringstream lines(run.out);
    std::string headerLine, rowLine;
    std::getline(lines, headerLine);
    std::getline(lines, rowLine);
    const std::vector<std::string> header = split(headerLine, ';');
    const std::vector<std::string> row = split(rowLine, ';');
    // Input, results and raw columns in that order: 18 + 14 = 32 is the first raw column, the
    // women's begin at 32 + 6 = 38, and the index is last at 44. The sizes are asserted first
    // because the rows are then read by position.
    ASSERT_EQ(header.size(), 18u + 14u + 13u);
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(header[32], "FM1_raw");
    EXPECT_EQ(header[38], "FW1_raw");
    EXPECT_EQ(header[44], "Psex_index");
    // Seventeen significant digits read back as the very doubles that the
    // scoring computed; the women's raw columns stay empty.
    const ScaleValues men = menScores(quorvel::testing::uniform(5, 30));
    for (std::size_t i = 0; i < 6; ++i) {
        // Exact equality is meant: a value written with too few digits would read back as a
        // neighbouring double and fail.
        EXPECT_EQ(number(row[32 + i]), men[i]) << header[32 + i] << ' ' << row[32 + i];
        EXPECT_EQ(row[38 + i], "") << header[38 + i];
    }
    EXPECT_EQ(number(row[44]), psychologicalSex(quorvel::testing::uniform(5, 30)).index);
}

// A "sep=" line may name a character that the results themselves hold (a
// digit, a sign, the space of the verdict): those fields come quoted, and
// the table reads back with every result whole.
TEST(ScoreTable, ResultsHoldingTheDelimiterAreQuoted) {
    for (const char delimiter : {' ', '-', '5', '.', ','}) {
        const std::string d(1, delimiter);
        std::string table = "sep=" + d + "\n";
        table += testing::requiredHeader(delimiter);
        table += "M" + d + "30";
        table += testing::sameFactors(delimiter, "7") + "\n";
        const ScoredTable run = score(table, true);
        ASSERT_EQ(run.status, exitScored) << delimiter << run.err;
        // The "sep=" line is kept at the top of the output, so the header starts after the first
        // line break.
        const std::string body = run.out.substr(run.out.find('\n') + 1);
        TableReader reader(body, 1);
        std::vector<std::string_view> header, fields;
        ASSERT_EQ(reader.next(delimiter, header), TableReader::Status::Record);
        // Copied into strings before the reader moves on, so that the names do not depend on views
        // from an earlier record.
        const std::vector<std::string> names(header.begin(), header.end());
        ASSERT_EQ(reader.next(delimiter, fields), TableReader::Status::Record) << delimiter;
        // A delimiter left unquoted inside a result would split it and give more fields than
        // names. Equal sizes also make any position found in the header valid in the row.
        ASSERT_EQ(fields.size(), names.size()) << delimiter << ' ' << run.out;
        const auto column = [&](std::string_view name) {
            return std::string(
                fields[std::size_t(std::find(names.begin(), names.end(), name) - names.begin())]);
        };
        const FactorScores scores = quorvel::testing::uniform(7, 30);
        EXPECT_EQ(column("Psex"), std::string(psychologicalSex(scores).verdict)) << delimiter;
        // number() accepts either decimal mark, so the same check serves every delimiter in the
        // list.
        EXPECT_EQ(number(column("Psex_index")), psychologicalSex(scores).index) << delimiter;
        EXPECT_EQ(number(column("FM1_raw")), menScores(scores)[0]) << delimiter;
        EXPECT_FALSE(column("FM1").empty()) << delimiter;
    }
}

TEST(ScoreTable, WholeTableProblemsNameTheFileAndLine) {
    struct Case {
        std::string input;
        std::string err;
    };
    const std::string header = testing::requiredHeader(',');
    // A byte-order mark alone counts as an empty file. Such a file has no line to point at, so its
    // message carries just the name, while the others add the line number.
    for (const Case& c : {
             Case{"", "people.csv: файл пуст, нет строки заголовка\n"},
             Case{"\xEF\xBB\xBF", "people.csv: файл пуст, нет строки заголовка\n"},
             Case{"sex,age,A\n",
                  "people.csv:1: нет столбцов: B, C, E, F, G, H, I, "
                  "L, M, N, O, Q1, Q2, Q3, Q4\n"},
             Case{header + "M,30,\"5", "people.csv:2: кавычка не закрыта до конца файла\n"},
         }) {
        const ScoredTable run = score(c.input);
        EXPECT_EQ(run.status, exitFormatError);
        EXPECT_EQ(run.err, c.err);
    }
}

// A table without rows is no error: the result columns are still added to the header.
TEST(ScoreTable, HeaderOnlyGivesHeaderOnly) {
    const ScoredTable run = score("sex,age,A,B,C,E,F,G,H,I,L,M,N,O,Q1,Q2,Q3,Q4\n");
    EXPECT_EQ(run.status, exitScored);
    EXPECT_EQ(run.out,
              "sex,age,A,B,C,E,F,G,H,I,L,M,N,O,Q1,Q2,Q3,Q4,FM1,FM2,FM3,FM4,FM5,FM6,FW1,FW2,FW3,"
              "FW4,FW5,FW6,Psex,error\n");
}

}  // namespace
}  // namespace quorvel::batch
