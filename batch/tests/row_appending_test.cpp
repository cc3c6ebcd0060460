// A row added after a book sheet's last row, every other byte of the part
// kept: the exact bytes for each place a row can go, and where none is plain.

#include "row_appending.h"

#include <gtest/gtest.h>

namespace quorvel::batch {
namespace {

// Columns count from zero, so 0 and 2 are A and C, and B is left out on purpose: each format has
// its own way to keep such a gap. The text holds the characters that XML needs escaped, so a cell
// copied in as it stands would fail the comparison.
const std::vector<AddedCell> cells = {{0, {CellKind::Text, "K-7 <&>"}},
                                      {2, {CellKind::Number, "6.5"}}};
// The row number is lastRow + 1, here 3 + 1 = 4, and it comes back in each cell's reference. B4
// gets no element at all, since the reference C4 already says where the number stands.
const std::string xlsxRow4 =
    "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">K-7 &lt;&amp;&gt;"
    "</t></is></c><c r=\"C4\"><v>6.5</v></c></row>";

// The table namespace is bound to the prefix t instead of the customary one, while office and text
// keep theirs. The expected rows therefore match only if the new elements take the prefixes that
// the part itself declares.
const std::string odsStart =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
    "<office:spreadsheet>";
const std::string odsEnd = "</office:spreadsheet></office:body></office:document-content>";
// Stands for one used row, so the number of copies before the insertion place equals lastRow in
// the cases below.
const std::string odsFilled =
    "<t:table-row><t:table-cell office:value-type=\"string\"><text:p>x</text:p></t:table-cell>"
    "</t:table-row>";
// Cells here carry no reference and are placed by counting, so the skipped column needs an empty
// cell. Without it 6.5 would slide from the third column into the second.
const std::string odsRow =
    "<t:table-row><t:table-cell office:value-type=\"string\"><text:p>K-7 &lt;&amp;&gt;</text:p>"
    "</t:table-cell><t:table-cell/><t:table-cell office:value-type=\"float\" office:value=\"6.5\">"
    "<text:p>6.5</text:p></t:table-cell></t:table-row>";

TEST(RowAdding, TheRowGoesAfterTheLastRowAndNothingElseChanges) {
    const struct {
        const char* what;
        WorkbookKind kind;
        // The table is an index from zero, so 1 picks the table named b. The last row is a number
        // from one: with 3 the new row becomes row 4, even in a sheet whose sheetData has no rows
        // yet.
        std::size_t table, lastRow;
        std::string part, expected;
    } cases[] = {
        {"xlsx, the rows end the sheet", WorkbookKind::Xlsx, 0, 3,
         "<worksheet><dimension ref=\"A1:T3\"/><sheetData><row r=\"1\"/><row r=\"3\"/>"
         "</sheetData><mergeCells/></worksheet>",
         "<worksheet><dimension ref=\"A1:T4\"/><sheetData><row r=\"1\"/><row r=\"3\"/>" + xlsxRow4 +
             "</sheetData><mergeCells/></worksheet>"},
        {"xlsx, a styled row further down", WorkbookKind::Xlsx, 0, 3,
         "<x:worksheet><x:sheetData><x:row r=\"3\"/><x:row r=\"9\" s=\"1\"/></x:sheetData>"
         "</x:worksheet>",
         "<x:worksheet><x:sheetData><x:row r=\"3\"/><x:row r=\"4\"><x:c r=\"A4\" t=\"inlineStr\">"
         "<x:is><x:t xml:space=\"preserve\">K-7 &lt;&amp;&gt;</x:t></x:is></x:c><x:c r=\"C4\">"
         "<x:v>6.5</x:v></x:c></x:row><x:row r=\"9\" s=\"1\"/></x:sheetData></x:worksheet>"},
        {"xlsx, no rows", WorkbookKind::Xlsx, 0, 3, "<worksheet><sheetData/></worksheet>",
         "<worksheet><sheetData>" + xlsxRow4 + "</sheetData></worksheet>"},
        {"ods, an empty run after the rows gives up one row", WorkbookKind::Ods, 0, 2,
         odsStart + "<t:table t:name=\"a\"><t:table-column/>" + odsFilled + odsFilled +
             "<t:table-row t:number-rows-repeated=\"1048574\"><t:table-cell/></t:table-row>"
             "</t:table>" +
             odsEnd,
         odsStart + "<t:table t:name=\"a\"><t:table-column/>" + odsFilled + odsFilled + odsRow +
             "<t:table-row t:number-rows-repeated=\"1048573\"><t:table-cell/></t:table-row>"
             "</t:table>" +
             odsEnd},
        {"ods, the second table, one empty row after", WorkbookKind::Ods, 1, 1,
         odsStart + "<t:table t:name=\"a\">" + odsFilled + "</t:table><t:table t:name=\"b\">" +
             odsFilled + "<t:table-row><t:table-cell/></t:table-row></t:table>" + odsEnd,
         odsStart + "<t:table t:name=\"a\">" + odsFilled + "</t:table><t:table t:name=\"b\">" +
             odsFilled + odsRow + "</t:table>" + odsEnd},
        {"ods, the rows end the table", WorkbookKind::Ods, 0, 1,
         odsStart + "<t:table t:name=\"a\">" + odsFilled + "<t:named-expressions/></t:table>" +
             odsEnd,
         odsStart + "<t:table t:name=\"a\">" + odsFilled + odsRow + "<t:named-expressions/>" +
             "</t:table>" + odsEnd},
    };
    // Whole parts are compared, so a stray change anywhere fails. A dimension that is present
    // grows with the row, from A1:T3 to A1:T4, and none is added where the part has none. An empty
    // run of 1048574 rows drops to 1048573, which keeps the table's total; a single empty row is
    // used up entirely.
    for (const auto& c : cases) {
        std::string problem;
        const std::optional<std::string> added =
            withRowAdded(c.kind, c.part, c.table, c.lastRow, cells, problem);
        // Stops before the optional is read, since taking the value of an empty one is undefined.
        ASSERT_TRUE(added) << c.what << ": " << problem;
        EXPECT_EQ(*added, c.expected) << c.what;
    }
}

// Row 4 counts as taken even though it holds nothing but a style, while the styled row 9 in the
// test above leaves row 4 free.
TEST(RowAdding, NoPlainPlaceIsRefused) {
    std::string problem;
    EXPECT_FALSE(withRowAdded(WorkbookKind::Xlsx,
                              "<worksheet><sheetData><row r=\"3\"/><row r=\"4\" s=\"2\"/>"
                              "</sheetData></worksheet>",
                              0, 3, cells, problem));
    EXPECT_EQ(problem, "строка 4 листа после журнала уже есть; новая строка не добавлена");
    // Emptied so that the last check cannot pass on the message left by the first refusal.
    problem.clear();
    EXPECT_FALSE(
        withRowAdded(WorkbookKind::Ods, odsStart + "<t:table/>" + odsEnd, 3, 1, cells, problem));
    // The part has one table and index 3 is asked for. The wording is left open here; what matters
    // is that a refusal gives some reason.
    EXPECT_NE(problem, "");
}

}  // namespace
}  // namespace quorvel::batch
