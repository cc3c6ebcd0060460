// Tables as spreadsheets really write them: their encodings, delimiters,
// decimal commas, no-break spaces and line ends; workbooks given by mistake.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "score_table.h"
#include "table_fixtures.h"

namespace quorvel::batch {
namespace {

// Every factor 5, age 30: the men's and the women's shown scores.
const std::string men = "5|5|5|4|5|5||||||";
// Twelve fields like the men's: the six men's scores stand empty and the women's follow, so eleven
// bars in either string. The bars are placeholders that with() turns into the case's delimiter.
const std::string women = "||||||4|5|5|4|5|5";
// Expected after the scores in both rows: with every factor 5 the verdict is the same for a man
// and for a woman.
const std::string verdict = "Мужской профиль";

using testing::factorHeader;

// The value comes as text so that a case can write 5 as "5,0", quoted or padded with spaces. The
// result begins with a delimiter and can be appended straight after the age.
std::string fives(char delimiter, const std::string& five) {
    return testing::sameFactors(delimiter, five);
}

// Works on its own copy and replaces every bar, so the text can't hold a bar of its own. Cyrillic
// in UTF-8 is unharmed, since the bytes of its letters are all 0x80 or above.
std::string with(std::string text, char delimiter) {
    for (char& c : text) {
        if (c == '|') c = delimiter;
    }
    return text;
}

// Independent of the scorer's own converter: Windows-1251 as far as Russian letters go.
std::string windows1251(const std::u16string& text) {
    std::string bytes;
    for (const char16_t c : text) {
        // The letters from А to я lie in the same order in both encodings, so one offset serves: М
        // is U+041C, 12 past А, and becomes 0xCC. Ё and ё lie outside that run and need their own
        // branches. Whatever else comes is cut to its low byte, which is right for ASCII.
        if (c >= u'А' && c <= u'я')
            bytes += static_cast<char>(0xC0 + (c - u'А'));
        else if (c == u'Ё')
            bytes += '\xA8';
        else if (c == u'ё')
            bytes += '\xB8';
        else
            bytes += static_cast<char>(c);
    }
    return bytes;
}

// The way back from windows1251(), by way of UTF-16, so that expected rows can be written as
// ordinary UTF-8 literals.
std::string fromWindows1251(const std::string& bytes) {
    std::u16string text;
    for (const char b : bytes) {
        // A plain char may be signed, and then a letter's byte would be negative and fail the
        // comparison with 0xC0.
        const auto c = static_cast<unsigned char>(b);
        text += c >= 0xC0 ? char16_t(u'А' + (c - 0xC0)) : c == 0xA8 ? u'Ё' : c == 0xB8 ? u'ё' : c;
    }
    std::string utf8;
    for (const char16_t c : text) {
        // Two bytes are enough here: the highest value the loop above can give is ё, U+0451, below
        // 0x800. М, U+041C, becomes 0xD0 0x9C.
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Puts the byte order mark first, then two bytes for each unit. М, U+041C, is 1C 04 in
// little-endian order and 04 1C in big-endian.
std::string utf16(const std::u16string& text, bool littleEndian) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        // Built from a list of chars, so the zero byte of an ASCII character is kept; a C string
        // would end at it.
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// Takes for granted that the mark is there, which decoded() checks before calling.
std::string fromUtf16(const std::string& bytes, bool littleEndian) {
    std::u16string text;
    // Starts past the two bytes of the mark. An odd byte at the end has no partner and is left
    // out.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]),
                   b = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(littleEndian ? (b << 8 | a) : (a << 8 | b));
    }
    std::string utf8;
    // Each unit is encoded by itself and surrogate pairs are not joined, so this suits only text
    // within the Basic Multilingual Plane.
    for (const char16_t c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Widens char by char, so it takes ASCII only: a Cyrillic letter in UTF-8 would turn into two
// wrong units.
std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// UTF-8 with and without the mark are separate values because the output has to keep the mark when
// the input had one.
enum class Written { Utf8, Utf8WithBom, Windows1251, Utf16LE, Utf16BE };

struct SpreadsheetCase {
    std::string name;
    std::string input;
    Written written;  // the encoding the output must be in
    int status;
    std::vector<std::string> rows;  // expected in the decoded output, in order

    // GoogleTest finds this through the argument's type and prints the case's name in place of its
    // raw bytes.
    friend void PrintTo(const SpreadsheetCase& c, std::ostream* out) { *out << c.name; }
};

// An output without the mark it should have comes back empty, which the test takes as the wrong
// encoding. Windows-1251 has no mark to look for, so there a wrong encoding shows when the
// Cyrillic rows are not found.
std::string decoded(const std::string& output, Written written) {
    switch (written) {
        case Written::Utf8: return output;
        case Written::Utf8WithBom:
            return output.starts_with("\xEF\xBB\xBF") ? output.substr(3) : "";
        case Written::Windows1251: return fromWindows1251(output);
        case Written::Utf16LE: return output.starts_with("\xFF\xFE") ? fromUtf16(output, true) : "";
        case Written::Utf16BE:
            return output.starts_with("\xFE\xFF") ? fromUtf16(output, false) : "";
    }
    return {};
}

class SpreadsheetFilesTest : public ::testing::TestWithParam<SpreadsheetCase> {};

TEST_P(SpreadsheetFilesTest, ScoresEveryRowAndAnswersInTheSameEncoding) {
    const SpreadsheetCase& c = GetParam();
    std::string output;
    StringErrors err;
    EXPECT_EQ(scoreTable(c.input, output, err, "table.csv", {}), c.status) << err.str();
    const std::string text = decoded(output, c.written);
    // Stops the test here, as looking for rows in an empty text would only add failures that say
    // the same.
    ASSERT_FALSE(text.empty()) << "not in the input's encoding";
    std::size_t from = 0;
    for (const std::string& row : c.rows) {
        // Each search begins after the row found before, so rows in the wrong order fail. After a
        // miss the starting place stays, and the remaining rows are still looked for.
        const std::size_t at = text.find(row, from);
        EXPECT_NE(at, std::string::npos) << row << "\nin\n" << text;
        from = at == std::string::npos ? from : at + row.size();
    }
}

// Kept in UTF-16 so that the header and the rows can go through windows1251() as one text.
const std::u16string cyrillicHeader = u"Пол;Возраст" + u16(factorHeader(';')) + u"\r\n";

// An expected row opens with the delimiter after the last factor and ends with the one before an
// empty error field, so it also proves that no message was written. Where one factor is written by
// hand, substr(2) drops the first delimiter and 5 from fives(), keeping sixteen in all. Messages
// contain quotes, hence the doubled ones in the output. The lambda names each test after its case,
// so names must be unique and hold letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tables, SpreadsheetFilesTest,
    ::testing::Values(
        // LibreOffice Calc's default CSV in a Russian locale: ',' between
        // fields, decimal commas in quotes.
        SpreadsheetCase{"CalcRussianCsv",
                        "пол,возраст" + factorHeader(',') + "\nМ,30,\"5,0\"" +
                            fives(',', "5").substr(2) + "\nж,\"30,0\"" + fives(',', "\"5,0\"") +
                            "\n",
                        Written::Utf8,
                        0,
                        {with("|" + men + "|" + verdict + "|\n", ','),
                         with("|" + women + "|" + verdict + "|\n", ',')}},
        // Excel's "CSV (разделители — точка с запятой)" on a Russian Windows.
        SpreadsheetCase{"ExcelWindows1251",
                        windows1251(cyrillicHeader + u"М;30" + u16(fives(';', "5,0")) +
                                    u"\r\nЖ;30" + u16(fives(';', "5")) + u"\r\n"),
                        Written::Windows1251,
                        0,
                        {"FW6;Psex;error\r\n", with("|" + men + "|" + verdict + "|\r\n", ';'),
                         with("|" + women + "|" + verdict + "|\r\n", ';')}},
        SpreadsheetCase{"ExcelUtf8WithMark",
                        "\xEF\xBB\xBF"
                        "Пол;Возраст" +
                            factorHeader(';') + "\r\nМ;30" + fives(';', "5") + "\r\n",
                        Written::Utf8WithBom,
                        0,
                        {"Пол;Возраст;A;", with("|" + men + "|" + verdict + "|\r\n", ';')}},
        // Excel's "Unicode text": UTF-16 with its mark, tabs, CR LF.
        SpreadsheetCase{"ExcelUnicodeText",
                        utf16(u"Пол\tВозраст" + u16(factorHeader('\t')) + u"\r\nЖ\t30" +
                                  u16(fives('\t', "5")) + u"\r\n",
                              true),
                        Written::Utf16LE,
                        0,
                        {with("|" + women + "|" + verdict + "|\r\n", '\t')}},
        SpreadsheetCase{
            "Utf16BigEndian",
            utf16(u"sex;age" + u16(factorHeader(';')) + u"\nM;30" + u16(fives(';', "5")) + u"\n",
                  false),
            Written::Utf16BE,
            0,
            {with("|" + men + "|" + verdict + "|\n", ';')}},
        // No-break spaces around a header name, a sex and numbers.
        SpreadsheetCase{"NoBreakSpaces",
                        "пол;\xC2\xA0Возраст\xE2\x80\xAF" + factorHeader(';') +
                            "\nМ\xC2\xA0;30\xC2\xA0" +
                            fives(';',
                                  "\xE2\x80\xAF"
                                  "5\xC2\xA0") +
                            "\n",
                        Written::Utf8,
                        0,
                        {with("|" + men + "|" + verdict + "|\n", ';')}},
        // Old Mac line ends, kept, and a CR just before the end of the file.
        SpreadsheetCase{"CarriageReturnsOnly",
                        "sex;age" + factorHeader(';') + "\rM;30" + fives(';', "5") + "\rF;30" +
                            fives(';', "5") + "\r",
                        Written::Utf8,
                        0,
                        {"error\rM;30", with("|" + men + "|" + verdict + "|\r", ';'),
                         with("|" + women + "|" + verdict + "|\r", ';')}},
        // The message names the field as the table's own header does.
        SpreadsheetCase{"MessagesInTheTablesWords",
                        "Пол;Возраст" + factorHeader(';') + "\nМ;тридцать" + fives(';', "5") +
                            "\nМ;30;пять" + fives(';', "5").substr(2) + "\n",
                        Written::Utf8,
                        1,
                        {"Значение в поле \"\"Возраст\"\" не является числом",
                         "Значение в поле \"\"A\"\" не является числом"}}),
    [](const auto& info) { return info.param.name; });

// The command line and the page read workbooks before they come here; what
// reaches the table reader is refused with what to do.
TEST(SpreadsheetFiles, WorkbooksGivenAsTablesAreRefusedWithWhatToDo) {
    // The length is given because the last two bytes are zeros, at which a plain literal would
    // end.
    const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00", 10);
    // The name EncryptedPackage with a zero between its letters: 16 letters and 15 zeros make 31
    // bytes.
    const std::string encryptedStream("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 31);
    // The last two begin with the same bytes and differ only in the name that follows, 110 bytes
    // in. That name alone must change the advice from saving in another format to the password.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("PK\x03\x04\x14\x00\x06\x00", 8), "это книга электронной таблицы"},
        {compound, "это книга старого формата .xls: сохраните её как .xlsx или .ods"},
        {compound + std::string(100, '\0') + encryptedStream, "файл защищён паролем"},
    };
    for (const auto& [start, message] : cases) {
        std::string output;
        StringErrors err;
        // A plausible table header follows the bytes, so the refusal has to come from how the file
        // begins.
        EXPECT_EQ(scoreTable(start + "sex;age;A\n", output, err, "book.xlsx", {}), exitFormatError);
        EXPECT_TRUE(output.empty());
        EXPECT_EQ(err.str().find("book.xlsx: " + message), 0u) << err.str();
        // The first line end is also the last character: the message is exactly one line.
        EXPECT_EQ(err.str().find('\n'), err.str().size() - 1);
    }
}

}  // namespace
}  // namespace quorvel::batch
