// A book's sheet edited in place: every byte of the part kept but the result
// cells, which go after the last column the sheet uses, never moving a cell.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "memory_book.h"

namespace quorvel::batch {
namespace {

const char* const factorNames[] = {"A", "B", "C", "E", "F",  "G",  "H",  "I",
                                   "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"};

struct Scored {
    int status;
    std::string sheet, err;
    std::map<std::string, std::string> book;
};

Scored scoredOn(unsigned jobs, const std::map<std::string, std::string>& parts,
                const std::string& sheet) {
    MemoryBook book(parts);
    MemoryBookOutput output(book.parts());
    StringErrors err;
    const int status = scoreWorkbook(book, output, err, "book", sheet, {.jobs = jobs});
    return {status, output.sheet, err.str(), output.book};
}

// Scored on one job, and the same scored with the rows written on others.
Scored scored(const std::map<std::string, std::string>& parts, const std::string& sheet = "") {
    Scored one = scoredOn(1, parts, sheet);
    const Scored many = scoredOn(15, parts, sheet);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.err, one.err);
    EXPECT_TRUE(many.sheet == one.sheet) << "the sheet written on 15 jobs differs";
    return one;
}

const std::string sheetPath = "xl/worksheets/sheet1.xml";

std::map<std::string, std::string> xlsxBook(const std::string& sheet) {
    return {
        {"xl/workbook.xml",
         "<workbook><sheets><sheet name=\"Л\" r:id=\"s\" xmlns:r=\"urn:r\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"s\" Type=\"t/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/styles.xml", "<styleSheet/>"},
        {sheetPath, sheet}};
}

std::string xlsxText(const std::string& text, const std::string& attributes = "") {
    return "<c" + attributes + " t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The header's cells, without references: the last one styled.
std::string xlsxHeaderCells() {
    std::string cells = xlsxText("sex") + xlsxText("age");
    for (const char* factor : factorNames)
        cells += xlsxText(factor, std::string(factor) == "Q4" ? " s=\"2\"" : "");
    return cells;
}

std::string xlsxEntries(const std::string& sex, const std::string& age, int factor) {
    std::string cells = xlsxText(sex) + "<c><v>" + age + "</v></c>";
    for (int i = 0; i < 16; ++i) cells += "<c><v>" + std::to_string(factor) + "</v></c>";
    return cells;
}

// The text of the row of that number in a sheet part.
std::string rowOf(const std::string& sheet, int number) {
    const std::string start = "<row r=\"" + std::to_string(number) + "\"";
    const std::size_t at = sheet.find(start);
    if (at == std::string::npos) return {};
    return sheet.substr(at, sheet.find("</row>", at) + 6 - at);
}

TEST(SheetEditing, XlsxResultsGoAfterTheLastUsedColumnAndNoCellMoves) {
    // A note in T2 past the header, a styled empty cell in V3, a merged
    // range reaching V: the results begin at W.
    const std::string before =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<dimension ref=\"A1:T3\"/><cols><col min=\"1\" max=\"1\" width=\"30\"/></cols>"
        "<sheetData>\n<row r=\"1\" spans=\"1:18\">" +
        xlsxHeaderCells() + "</row>\n<row r=\"2\" spans=\"1:20\">" + xlsxEntries("M", "30", 5) +
        "<c r=\"T2\" s=\"3\"><v>7</v></c></row>\n<row r=\"3\">" + xlsxEntries("F", "99", 5) +
        "<c r=\"V3\" s=\"4\"/></row>\n</sheetData>";
    const std::string after =
        "<mergeCells count=\"1\"><mergeCell ref=\"A5:V5\"/></mergeCells>"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\"/></worksheet>";
    const Scored book = scored(xlsxBook(before + after));
    ASSERT_EQ(book.status, 1) << book.err;

    // Every other part as it was; in the sheet, all but the rows and the dimension.
    for (const auto& [path, bytes] : xlsxBook(""))
        if (path != sheetPath) {
            EXPECT_EQ(book.book.at(path), bytes) << path;
        }
    EXPECT_TRUE(book.sheet.starts_with(
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<dimension ref=\"A1:AJ3\"/><cols><col min=\"1\" max=\"1\" width=\"30\"/></cols>"
        "<sheetData>\n<row r=\"1\" spans=\"1:36\">" +
        xlsxHeaderCells() +
        "<c r=\"W1\" s=\"2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">FM1</t></is></c>"))
        << book.sheet;
    EXPECT_TRUE(book.sheet.ends_with("</sheetData>" + after));

    const std::string men = rowOf(book.sheet, 2);
    EXPECT_TRUE(men.starts_with("<row r=\"2\" spans=\"1:36\">" + xlsxEntries("M", "30", 5) +
                                "<c r=\"T2\" s=\"3\"><v>7</v></c><c r=\"W2\"><v>"))
        << men;
    EXPECT_NE(men.find("<c r=\"AI2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Мужской "
                       "профиль</t></is></c></row>"),
              std::string::npos)
        << men;
    // A refused row keeps its styled empty cell, and gets its message.
    const std::string refused = rowOf(book.sheet, 3);
    EXPECT_TRUE(refused.starts_with("<row r=\"3\">" + xlsxEntries("F", "99", 5) +
                                    "<c r=\"V3\" s=\"4\"/><c r=\"AJ3\" t=\"inlineStr\">"))
        << refused;

    // Scored again, the same cells are filled: the same bytes.
    std::map<std::string, std::string> again = book.book;
    const Scored twice = scored(again);
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.sheet, book.sheet);
}

TEST(SheetEditing, XlsxCellsTakeThePrefixOfTheSheetsOwnElements) {
    const Scored book = scored(xlsxBook(
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:sheetData><x:row>" +
        std::string("<x:c t=\"inlineStr\"><x:is><x:t>sex</x:t></x:is></x:c><x:c "
                    "t=\"inlineStr\"><x:is><x:t>age</x:t></x:is></x:c>") +
        [] {
            std::string cells;
            for (const char* factor : factorNames)
                cells += "<x:c t=\"inlineStr\"><x:is><x:t>" + std::string(factor) +
                         "</x:t></x:is></x:c>";
            return cells;
        }() +
        "</x:row></x:sheetData></x:worksheet>"));
    ASSERT_EQ(book.status, 0) << book.err;
    EXPECT_NE(book.sheet.find("<x:c r=\"S1\" t=\"inlineStr\"><x:is><x:t "
                              "xml:space=\"preserve\">FM1</x:t></x:is></x:c>"),
              std::string::npos)
        << book.sheet;
}

TEST(SheetEditing, ASheetWithNoRoomAfterItsLastColumnIsRefused) {
    const Scored book =
        scored(xlsxBook("<worksheet><sheetData><row r=\"1\">" + xlsxHeaderCells() +
                        "<c r=\"XFA1\"><v>1</v></c></row></sheetData></worksheet>"));
    EXPECT_EQ(book.status, 2);
    EXPECT_EQ(book.err,
              "book: лист \"Л\", строка 1: на листе нет места для столбцов результатов: занят его "
              "последний столбец XFD\n");
}

const std::string odsHead =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
    "<office:spreadsheet>";

std::string odsText(const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
}

std::string odsHeaderCells() {
    std::string header = odsText("sex") + odsText("age");
    for (const char* factor : factorNames) header += odsText(factor);
    return header;
}

// An .ods book of that content.
std::map<std::string, std::string> odsBook(const std::string& content) {
    return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml", content}};
}

std::string odsCells(const std::string& sex, int age, int factor) {
    std::string cells = odsText(sex) +
                        "<table:table-cell office:value-type=\"float\" "
                        "office:value=\"" +
                        std::to_string(age) + "\"/>";
    return cells +
           "<table:table-cell table:number-columns-repeated=\"16\" "
           "office:value-type=\"float\" office:value=\"" +
           std::to_string(factor) + "\"/>";
}

TEST(SheetEditing, OdsOtherTablesStayAndRepeatedRowsAndCellsMakeRoom) {
    const std::string header = odsHeaderCells();
    const std::string first = "<table:table table:name=\"Обложка\"><table:table-row>" +
                              odsText("sex") + "</table:table-row></table:table>";
    const std::string trailing = "<table:table-cell table:number-columns-repeated=\"1006\"/>";
    const std::string content =
        odsHead + first +
        "<table:table table:name=\"Группа\"><table:table-column "
        "table:number-columns-repeated=\"18\"/><table:table-row>" +
        header + trailing + "</table:table-row><table:table-row table:number-rows-repeated=\"2\">" +
        odsCells("M", 30, 5) + trailing +
        "</table:table-row></table:table></office:spreadsheet></office:body>"
        "</office:document-content>";
    const Scored book = scored(odsBook(content), "Группа");
    ASSERT_EQ(book.status, 0) << book.err;
    EXPECT_EQ(book.book.at("mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    // The cover before it byte for byte; the table's columns widened by the results'.
    EXPECT_TRUE(book.sheet.starts_with(
        odsHead + first +
        "<table:table table:name=\"Группа\"><table:table-column "
        "table:number-columns-repeated=\"18\"/><table:table-column "
        "table:number-columns-repeated=\"14\"/><table:table-row>" +
        header + "<table:table-cell office:value-type=\"string\"><text:p>FM1</text:p>"))
        << book.sheet;
    // The empty cells after the header give up the 14 columns the results take.
    EXPECT_NE(book.sheet.find("<text:p>error</text:p></table:table-cell><table:table-cell "
                              "table:number-columns-repeated=\"992\"/></table:table-row>"),
              std::string::npos);
    // The two rows alike are two rows now, each with its own results.
    const std::string row = "<table:table-row>" + odsCells("M", 30, 5) +
                            "<table:table-cell office:value-type=\"float\" office:value=\"";
    const std::size_t once = book.sheet.find(row);
    ASSERT_NE(once, std::string::npos) << book.sheet;
    EXPECT_NE(book.sheet.find(row, once + 1), std::string::npos);
    EXPECT_EQ(book.sheet.find("number-rows-repeated"), std::string::npos);

    const Scored twice = scored(book.book, "Группа");
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(twice.sheet, book.sheet);
}

TEST(SheetEditing, OdsTableAfterALongOneIsEditedTheLongOneKept) {
    // The table before it fills the pieces the part is first parsed and
    // copied in: no row of it is taken for the sheet's, chosen or not yet.
    std::string notes = "<table:table table:name=\"Заметки\">";
    for (int row = 0; row < 2000; ++row)
        notes += "<table:table-row>" + odsText("заметка") + "</table:table-row>";
    notes += "</table:table>";
    const std::string header = odsHeaderCells();
    const std::string content = odsHead + notes +
                                "<table:table table:name=\"Группа\"><table:table-row>" + header +
                                "</table:table-row><table:table-row>" + odsCells("M", 30, 5) +
                                "</table:table-row></table:table></office:spreadsheet>"
                                "</office:body></office:document-content>";
    const Scored book = scored(odsBook(content), "Группа");
    ASSERT_EQ(book.status, 0) << book.err;
    EXPECT_TRUE(book.sheet.starts_with(odsHead + notes)) << book.sheet.substr(0, 400);
    EXPECT_NE(book.sheet.find("<text:p>FM1</text:p>"), std::string::npos);
}

TEST(SheetEditing, RowsWrittenApartTakeThePrefixesInScopeWhereEachRowStands) {
    // A group of rows that names the office namespace anew: its row's
    // results are written with that prefix, the rows around it with the
    // part's own, though all are written together.
    const std::string row = "<table:table-row>" + odsCells("M", 30, 5) + "</table:table-row>";
    const std::string content =
        odsHead + "<table:table table:name=\"Группа\"><table:table-row>" + odsHeaderCells() +
        "</table:table-row>" + row +
        "<table:table-row-group xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">" +
        row + "</table:table-row-group>" + row +
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    const Scored book = scored(odsBook(content));
    ASSERT_EQ(book.status, 0) << book.err;
    const std::size_t group = book.sheet.find("<table:table-row-group");
    const std::size_t groupEnd = book.sheet.find("</table:table-row-group>");
    ASSERT_NE(groupEnd, std::string::npos) << book.sheet;
    const std::string inGroup = book.sheet.substr(group, groupEnd - group);
    const std::string after = book.sheet.substr(groupEnd);
    EXPECT_NE(inGroup.find("o:value-type=\"float\" o:value=\""), std::string::npos) << inGroup;
    EXPECT_EQ(after.find(" o:value"), std::string::npos) << after;
}

TEST(SheetEditing, OdsCellsWrittenInADefaultNamespaceNameItsAttributesByPrefix) {
    // The table's elements in the default namespace, as a program may write
    // them: an attribute needs a prefix of its own, declared where it is used.
    const std::string table = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
    const auto text = [](const std::string& value) {
        return "<table-cell o:value-type=\"string\"><t:p>" + value + "</t:p></table-cell>";
    };
    std::string header = text("sex") + text("age");
    for (const char* factor : factorNames) header += text(factor);
    std::string row = text("M") + "<table-cell o:value-type=\"float\" o:value=\"30\"/>";
    for (int i = 0; i < 16; ++i) row += "<table-cell o:value-type=\"float\" o:value=\"5\"/>";
    const std::string content =
        "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns=\"" +
        table + "\"><o:body><o:spreadsheet><table name=\"Л\"><table-row>" + header +
        text("заметка") + text("ещё") + "</table-row><table-row>" + row +
        "</table-row></table></o:spreadsheet></o:body></o:document-content>";
    const Scored book = scored(odsBook(content));
    ASSERT_EQ(book.status, 0) << book.err;
    // The row's two empty columns before its results, then its first score.
    EXPECT_NE(book.sheet.find(row + "<table-cell xmlns:table=\"" + table +
                              "\" table:number-columns-repeated=\"2\"/><table-cell "
                              "o:value-type=\"float\" o:value=\""),
              std::string::npos)
        << book.sheet;
    const Scored twice = scored(book.book);
    EXPECT_EQ(twice.sheet, book.sheet);
}

}  // namespace
}  // namespace quorvel::batch
