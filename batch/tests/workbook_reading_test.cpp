// What a workbook's cells mean, and the readers' ways with the forms of
// each kind that people's programs write: runs, rich text, rows and cells
// without references, dates from 1904, repeated rows.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "entry_checks.h"
#include "memory_book.h"
#include "workbook_cells.h"

namespace quorvel::batch {
namespace {

// Exponents are written out as plain decimals, and the other digits stay as they are, with no
// rounding. In a date the whole part counts days and the fraction is the time: 0.75 of a day is
// 18:00, 0.4375 is 10:30. A midnight time is dropped, and a value below 1 gives a time alone.
// Serial 61 is 1 March 1900 because spreadsheets count a 29 February that year never had. The
// third member, when true, counts from 1904, where day 0 is 1 January.
TEST(WorkbookCells, WhatTheScorerReadsInACell) {
    const std::pair<Cell, std::string> cases[] = {
        {{CellKind::Number, "5.5"}, "5.5"},
        {{CellKind::Number, "1.5E-3"}, "0.0015"},
        {{CellKind::Number, "2E+1"}, "20"},
        {{CellKind::Number, "-1.25e2"}, "-125"},
        {{CellKind::Number, "3.0000000000000004"}, "3.0000000000000004"},
        {{CellKind::Text, " 5,5 "}, " 5,5 "},
        {{CellKind::Boolean, "TRUE"}, "TRUE"},
        {{CellKind::Error, "#N/A"}, "#N/A"},
        {{CellKind::Date, "45296"}, "2024-01-05"},
        {{CellKind::Date, "45296.75"}, "2024-01-05 18:00:00"},
        {{CellKind::Date, "0.4375"}, "10:30:00"},  // a time cell
        {{CellKind::Date, "2020-03-01T00:00:00"}, "2020-03-01"},
        {{CellKind::Date, "2024-01-05T00:00:00.000Z"}, "2024-01-05"},
        {{CellKind::Date, "2024-01-05T10:30:00.000Z"}, "2024-01-05 10:30:00"},
        {{CellKind::Date, "61"}, "1900-03-01"},
        {{CellKind::Date, "1"}, "1900-01-01"},
        {{CellKind::Date, "0", true}, "1904-01-01"},
        {{CellKind::Date, "2024-01-05T10:00:00"}, "2024-01-05 10:00:00"},
        {{CellKind::Date, "PT12H30M00S"}, "12:30:00"},
        {{}, ""},
    };
    for (const auto& [cell, text] : cases) EXPECT_EQ(fieldText(cell), text) << cell.value;
}

TEST(WorkbookCells, DateFormatsAndCellNames) {
    // With no format code, the number alone decides: 14 and 22 are built-in date formats.
    EXPECT_TRUE(isDateFormat(14, ""));
    EXPECT_TRUE(isDateFormat(22, ""));
    EXPECT_FALSE(isDateFormat(0, ""));
    EXPECT_FALSE(isDateFormat(2, "0.00"));
    EXPECT_TRUE(isDateFormat(164, "dd.mm.yyyy"));
    EXPECT_TRUE(isDateFormat(165, "[$-419]h:mm"));
    // Letters in brackets, in quotes or after a backslash are not date fields, so the d in Red, in
    // "day " and in \d must not count.
    EXPECT_FALSE(isDateFormat(166, "[Red]0.0"));
    EXPECT_FALSE(isDateFormat(167, "\"day \"0"));
    EXPECT_FALSE(isDateFormat(168, "0\\d"));
    // Gnumeric numbers its own formats from 100, SheetJS from 56.
    EXPECT_TRUE(isDateFormat(100, "d/m/yyyy"));
    EXPECT_TRUE(isDateFormat(56, "yyyy-mm-dd"));
    EXPECT_FALSE(isDateFormat(100, "0.0"));

    // Columns count from 0 and there is no letter for zero, so AA follows Z. XFD is the last of
    // 16384 columns.
    EXPECT_EQ(columnLetters(0), "A");
    EXPECT_EQ(columnLetters(25), "Z");
    EXPECT_EQ(columnLetters(26), "AA");
    EXPECT_EQ(columnLetters(16383), "XFD");
    const auto q7 = parseReference("Q7");
    ASSERT_TRUE(q7);
    // The column counts from 0 but the row from 1, as in the sheet itself; cellName() takes the
    // same mixture.
    EXPECT_EQ(q7->column, 16u);
    EXPECT_EQ(q7->row, 7u);
    // Row 0, one column past XFD, no letters, no row, a small letter, one row past 1048576, and a
    // stray character at the end.
    for (const char* bad : {"A0", "XFE1", "7", "Q", "q7", "A1048577", "A1x"})
        EXPECT_FALSE(parseReference(bad)) << bad;
    EXPECT_EQ(cellName("Группа", 16, 7), "лист \"Группа\", ячейка Q7");
}

// The cells of a written sheet, read back by the same reader.
struct Collected : RowSink {
    // The sheet's name and number are not kept, so the cells of a second sheet would fall on those
    // of the first. The books here have one sheet each.
    void beginSheet(std::string_view, std::size_t) override {}
    // A run of equal cells is spread over its columns, but a repeated row is kept once, under its
    // first number, with the repeat noted in rows. A million empty rows therefore cost no more
    // than one.
    bool row(const SheetRow& row) override {
        rows.push_back({row.number, row.repeat});
        for (const CellRun& run : row.cells) {
            for (std::size_t c = 0; c < run.repeat; ++c)
                cells[{row.number, run.column + c}] = run.cell;
        }
        return true;
    }
    // Keyed by row from 1 and column from 0, so {2, 18} is S2.
    std::map<std::pair<std::size_t, std::size_t>, Cell> cells;
    std::vector<std::pair<std::size_t, std::size_t>> rows;  // number, repeat
};

// In the order the table's columns have; words() cuts it into the sixteen names.
const std::string factors = "A B C E F G H I L M N O Q1 Q2 Q3 Q4";
// Comes to 31 counting from 0, and holds only for sheets with just the eighteen required columns.
// Each extra column moves the results one to the right.
constexpr std::size_t errorColumn = 18 + 13;  // after sex, age, 16 factors, 12 scales, Psex

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::string word;
    // The added space ends the last word, which would otherwise never be stored. Several spaces in
    // a row give no empty words.
    for (const char c : text + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            found.push_back(word);
            word.clear();
        }
    }
    return found;
}

// Leaves the sheet open, so that a test appends its rows and then odsTail. The sheet's name, Л,
// comes back in the expected messages.
const std::string odsHead =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
    "<office:spreadsheet><table:table table:name=\"Л\">";
const std::string odsTail =
    "</table:table></office:spreadsheet></office:body></office:document-content>";

// The text goes in as it is: it may hold markup of its own, and a literal & or < must already be
// escaped.
std::string odsText(const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
}
// One element can stand for several equal cells side by side, as the fives of a row do.
std::string odsNumber(const std::string& value, std::size_t repeat = 1) {
    return "<table:table-cell table:number-columns-repeated=\"" + std::to_string(repeat) +
           "\" office:value-type=\"float\" office:value=\"" + value + "\"/>";
}
// The extra cells are ready markup placed after Q4, in column 18, ahead of where the results will
// go.
std::string odsHeader(const std::string& extra = "") {
    std::string row = "<table:table-row>" + odsText("sex") + odsText("age");
    for (const std::string& factor : words(factors)) row += odsText(factor);
    return row + extra + "</table:table-row>";
}

// Scores a book and reads the scored book back.
Collected scoredAndReadBack(WorkbookKind kind, const std::map<std::string, std::string>& parts,
                            int expectedStatus, const std::string& expectedErr = "") {
    // The scored copy is built in memory from the parts of the original and then opened as a book
    // of its own, so what the tests inspect is what was really written.
    MemoryBook book(parts);
    MemoryBookOutput output(book.parts());
    StringErrors err;
    EXPECT_EQ(scoreWorkbook(book, output, err, "book", "", {}), expectedStatus) << err.str();
    // With the default argument, nothing at all may be reported, even when the status is 1: a
    // row's error belongs in the sheet.
    EXPECT_EQ(err.str(), expectedErr);
    MemoryBook written(output.book);
    Collected collected;
    WorkbookReading reading(kind, "", collected);
    // For each part the order is nextPart(), parse() into the handler, then partRead(). Whether
    // the part was found is passed on to the reader, which settles whether the reading may go on.
    while (const auto part = reading.nextPart()) {
        const bool found = written.parse(*part, reading.handler(), nullptr);
        EXPECT_TRUE(reading.partRead(found)) << reading.problem();
    }
    return collected;
}

TEST(WorkbookReading, OdsRepeatedRowsAreScoredOneByOneAndEmptyOnesStayOneRun) {
    // The header is row 1, the empty run covers rows 2 to 1000001, and the repeated row stands for
    // 1000002 and 1000003. Its 18 filled cells and 16366 blank ones fill all 16384 columns. The
    // last factor, 11, is out of range, so both rows must get an error.
    const std::string content =
        odsHead + odsHeader() +
        "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
        "table:number-columns-repeated=\"16384\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\">" +
        odsText("M") + odsNumber("30") + odsNumber("5", 15) + odsNumber("11") +
        "<table:table-cell table:number-columns-repeated=\"16366\"/></table:table-row>" + odsTail;
    const Collected book =
        scoredAndReadBack(WorkbookKind::Ods, {{"mimetype", ""}, {"content.xml", content}}, 1);
    // Header, one empty run and two separate rows. The test stops here on another count, because
    // the next line indexes the second entry.
    ASSERT_EQ(book.rows.size(), 4u);
    EXPECT_EQ(book.rows[1], std::make_pair(std::size_t(2), std::size_t(1000000)));
    for (const std::size_t row : {1000002u, 1000003u}) {
        // Each copy of the repeated row names its own cell: Q4 is column 17 counting from 0, so R,
        // with that row's number.
        EXPECT_EQ(book.cells.at({row, errorColumn}).value,
                  std::string(factorRangeMessage) + ": лист \"Л\", ячейка R" + std::to_string(row) +
                      ", столбец «Q4», значение «11»");
    }
}

TEST(WorkbookReading, RowsOfEmptyTextsAndBlanksAreCopiedThroughUnscored) {
    // As a table's ";;;;" line: the row keeps its cells and gets no results.
    const std::string content = odsHead + odsHeader() + "<table:table-row>" + odsText("") +
                                odsText(" \u00a0") + odsText("\t") + "</table:table-row>" + odsTail;
    const Collected book =
        scoredAndReadBack(WorkbookKind::Ods, {{"mimetype", ""}, {"content.xml", content}}, 0);
    // A no-break space counts as blank when deciding whether to score the row, yet the cell comes
    // back unchanged.
    EXPECT_EQ(book.cells.at({2, 1}).value, " \u00a0");
    // The cells must be absent, not merely empty: neither an error nor a first score is added to
    // the row.
    EXPECT_EQ(book.cells.count({2, errorColumn}), 0u);
    EXPECT_EQ(book.cells.count({2, 18}), 0u);
}

TEST(WorkbookReading, OdsTextsComeBackAsTheyWere) {
    // XML readers of this format fold plain spaces, so leading and repeated ones are written as
    // elements. The count attribute gives two spaces, and without it the element is one.
    const std::string spaced = "<text:s/>два<text:s text:c=\"2\"/>пробела<text:tab/>и<text:s/>";
    const std::string content =
        odsHead + odsHeader(odsText("код")) + "<table:table-row>" + odsText("M") + odsNumber("30") +
        odsNumber("5", 16) + "<table:table-cell office:value-type=\"string\"><text:p>" + spaced +
        "</text:p><text:p>007 <text:span>&amp; &lt;b&gt;</text:span></text:p>"
        "<office:annotation><text:p>заметка</text:p></office:annotation></table:table-cell>"
        "</table:table-row>" +
        odsTail;
    const Collected book =
        scoredAndReadBack(WorkbookKind::Ods, {{"mimetype", ""}, {"content.xml", content}}, 0);
    const Cell& code = book.cells.at({2, 18});
    EXPECT_EQ(code.kind, CellKind::Text);
    // Two paragraphs are joined by a line feed, the span's text runs on with its entities decoded,
    // and the annotation's text stays out of the value.
    EXPECT_EQ(code.value, " два  пробела\tи \n007 & <b>");
    EXPECT_EQ(book.cells.at({1, 18}).value, "код");
    // The extra column takes place 18, so the first score moves to 19.
    EXPECT_EQ(book.cells.at({1, 19}).value, "FM1");
    EXPECT_EQ(book.cells.at({2, 19}).kind, CellKind::Number);
}

TEST(WorkbookReading, XlsxRichTextRowsWithoutReferencesAnd1904Dates) {
    // Neither this row nor its cells have references, so their places must come from counting.
    std::string header = "<row>";
    for (const std::string& name : words("sex age " + factors))
        header += "<c t=\"inlineStr\"><is><t>" + name + "</t></is></c>";
    header += "</row>";
    std::string fives;
    // Fifteen, because each row writes its first factor separately.
    for (int i = 0; i < 15; ++i) fives += "<c><v>5</v></c>";
    // The second row, also without a number, must become row 2, while the third says it is row 5.
    // In that one, the cells without references must go on from C5. The formula 1+1 has 30 stored
    // as its value, so reading 30 shows that the stored value is used.
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>" +
        header + "<row><c t=\"s\"><v>0</v></c><c><v>3E1</v></c><c s=\"1\"><v>0</v></c>" + fives +
        "</row><row r=\"5\"><c r=\"A5\" t=\"s\"><v>1</v></c><c r=\"B5\"><f>1+1</f><v>30</v></c>"
        "<c r=\"C5\"><v>5</v></c>" +
        fives + "</row></sheetData></worksheet>";
    // One target is absolute and two are relative to the xl folder. The phonetic X must not join
    // the shared string ж. Style 1 means the second entry of cellXfs, format 164, a date; if the
    // cellStyleXfs entry were counted too, style 1 would land on format 0 and the cell would be a
    // plain number.
    const std::map<std::string, std::string> parts = {
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"urn:r\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"Л\" "
         "r:id=\"s\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"s\" Type=\"t/worksheet\" Target=\"/xl/s.xml\"/>"
         "<Relationship Id=\"t\" Type=\"t/sharedStrings\" Target=\"strings.xml\"/>"
         "<Relationship Id=\"u\" Type=\"t/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/strings.xml",
         "<sst><si><r><t>ж</t></r><rPh><t>X</t></rPh></si><si><t>муж</t></si></sst>"},
        {"xl/styles.xml",
         "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/></numFmts>"
         "<cellStyleXfs><xf numFmtId=\"164\"/></cellStyleXfs><cellXfs><xf numFmtId=\"0\"/>"
         "<xf numFmtId=\"164\"/></cellXfs></styleSheet>"},
        {"xl/s.xml", sheet}};
    const Collected book = scoredAndReadBack(WorkbookKind::Xlsx, parts, 1);
    // Factor A of row 2 is the number 0 in a date style. In a book that counts from 1904 it reads
    // as 1904-01-01, which is no score, so the row gets this message and the status is 1.
    EXPECT_EQ(book.cells.at({2, errorColumn}).value,
              "Значение в поле \"A\" не является числом, проверьте и исправьте: лист \"Л\", "
              "ячейка C2, столбец «A», значение «1904-01-01»");
    EXPECT_EQ(book.cells.at({2, 0}).value, "ж");
    EXPECT_EQ(book.cells.at({2, 1}).value, "3E1");  // the number as the book wrote it
    EXPECT_EQ(book.cells.at({2, 2}).kind, CellKind::Date);
    // The failed row 2 does not stop row 5 from being scored, and a good row gets no error cell.
    EXPECT_EQ(book.cells.count({5, errorColumn}), 0u);
    EXPECT_EQ(book.cells.at({5, 18}).kind, CellKind::Number);  // FM1 of the row at row 5
    EXPECT_EQ(book.cells.at({5, 1}).value, "30");              // a formula by its value
}

}  // namespace
}  // namespace quorvel::batch
