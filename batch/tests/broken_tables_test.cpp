// quorvel-score against broken tables: each gets a clear message or refused
// rows, never a crash, and the exit status its interface promises.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "score_table.h"
#include "table_fixtures.h"

namespace quorvel::batch {
namespace {

// Runs scoreTable over a list of tables that are broken or merely odd and compares the result with
// what each case stores. One test body serves the whole list and splits on the exit status. With
// exitFormatError only the message is checked; otherwise standard error must stay empty, and the
// output is checked for its number of lines and a fragment of its text.
const std::string header = testing::requiredHeader(',');
// Sex, age and sixteen scores make 18 fields, the count the messages about too many or too few
// fields expect of the header.
const std::string goodRow = "M,30,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5\n";

std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // The standard fixes the sequence mt19937 gives for a seed, so a failing case fails again with
    // the same bytes.
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

struct BrokenCase {
    std::string name;
    std::string table;
    int status;
    std::size_t outputLines;  // for statuses 0 and 1
    std::string errorPart;    // in standard error, for status 2
    std::string rowPart;      // in the output, for status 1

    // GoogleTest finds this friend by its argument's type and prints the case's name in place of
    // the object's raw bytes.
    friend void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }
};

class BrokenTablesTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTablesTest, AnswersAsPromised) {
    const BrokenCase& c = GetParam();
    std::string output;
    std::ostringstream out;
    StringErrors err;
    const int status = scoreTable(c.table, output, err, "broken.csv", {});
    out << output;
    EXPECT_EQ(status, c.status);
    if (status == exitFormatError) {
        EXPECT_NE(err.str().find("broken.csv"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
        return;
    }
    EXPECT_TRUE(err.str().empty());
    std::size_t lines = 0;
    // Counts line ends, the header's included: one refused and one good row give 3.
    for (const char ch : out.str()) lines += ch == '\n';
    EXPECT_EQ(lines, c.outputLines);
    EXPECT_NE(out.str().find(c.rowPart), std::string::npos);
}

// The NUL case passes its length, 38, since a plain literal would end at the NUL: 7 bytes up to
// and including it, 15 times ",5", and the line end. The names become test names, so they must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tables, BrokenTablesTest,
    ::testing::Values(
        BrokenCase{"EmptyFile", "", 2, 0, "файл пуст", ""},
        BrokenCase{"HeaderOnly", header, 0, 1, "", "Psex,error"},
        BrokenCase{"BinaryNoise", noise(4096, 7), 2, 0, "", ""},
        BrokenCase{"NulBytesInRow",
                   header + std::string("M,30,5\0,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5\n", 38), 1, 2, "",
                   "не является числом"},
        BrokenCase{"UnterminatedQuote", header + goodRow + "M,\"30,5\n", 2, 0,
                   ":3: кавычка не закрыта", ""},
        BrokenCase{"TextAfterClosingQuote", header + "M,\"30\"x,5\n", 2, 0,
                   ":2: после закрывающей кавычки", ""},
        BrokenCase{"MegabyteField",
                   header + "M," + std::string(1 << 20, '7') + ",5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5\n",
                   1, 2, "", "Недопустимый возраст"},
        BrokenCase{"DuplicateColumn", "sex,age,A,a,B,C,E,F,G,H,I,L,M,N,O,Q1,Q2,Q3,Q4\n", 2, 0,
                   ":1: столбцы повторяются: A", ""},
        BrokenCase{"MissingColumns", "sex,A,B\n" + goodRow, 2, 0,
                   ":1: нет столбцов: age (Возраст), C", ""},
        BrokenCase{"TooManyFields", header + "M,30,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,extra\n", 1, 2,
                   "", "Число полей в строке (19) не совпадает с заголовком (18),extra\n"},
        BrokenCase{"TooFewFields", header + "M,30\n" + goodRow, 1, 3, "",
                   "Число полей в строке (2) не совпадает с заголовком (18)"},
        // Not UTF-8, so Windows-1251, where the byte is "я", and written back so.
        BrokenCase{"NonUtf8Byte", header + "\xFF,30,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5\n", 1, 2, "",
                   "\n\xFF,30,5,"},
        BrokenCase{"NonUtf8Column",
                   "sex,age,A,B,C,E,F,G,H,I,L,M,N,O,Q1,Q2,Q3,Q4,\xC0\xC1\n" +
                       goodRow.substr(0, goodRow.size() - 1) + ",x\n",
                   0, 2, "", ",\xC0\xC1,"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel::batch
