/*
 * Reads a journal kept as a workbook, makes the one sheet part that changes when a row is added,
 * and builds the entries of a new workbook. Reading and adding both run the workbook scorer over
 * the book with its output dropped; adding also catches the table's form through the options'
 * report. That form gives the part to read back, the table and last row to add after, and the
 * header that places each field. A new book starts as an empty sheet and gets its header and row
 * through the same withRowAdded. Results go back as bytes or entries, and the caller writes them
 * out.
 */
#include "journal_books.h"

#include "byte_stream.h"
#include "journal_scoring.h"
#include "row_appending.h"

namespace quorvel::batch {
namespace {

// A book's scoring read for its rows alone: nothing is written.
class UnwrittenBook : public WorkbookOutput {
   public:
    ByteSink& sheetPart() override { return dropped_; }
    // An empty string is the answer for success, so the scorer is told that the book was written.
    std::string write(const std::vector<std::string>&, const std::string&) override { return {}; }

   private:
    class Dropped : public ByteSink {
       public:
        // True reports the bytes as taken; false would look like a failed write and could end the
        // scoring early.
        bool write(std::string_view) override { return true; }
    } dropped_;
};

// The book journal scored for its rows and form alone, as quorvel-score
// reads its first visible sheet; the scorer's status.
int scoreBookJournal(WorkbookArchive& book, const std::string& name, const ScoreOptions& options,
                     ErrorOutput& err) {
    UnwrittenBook unwritten;
    return scoreWorkbook(book, unwritten, err, name, "", options);
}

// The row as a book's cells: numbers as number cells, the rest as text.
std::vector<AddedCell> bookCells(const BookTableForm& form, const JournalRow& row) {
    std::vector<AddedCell> cells;
    // Number cells in both formats keep their value with a point, whatever decimal mark the
    // spreadsheet program shows.
    const std::vector<JournalField> fields = journalFields(form.header, '.', row, false);
    for (std::size_t column = 0; column < fields.size(); ++column) {
        std::string_view text = fields[column].text;
        // An empty field makes no cell, so each cell carries its own column: fields "A", "", "5"
        // give cells for columns 0 and 2.
        if (text.empty()) continue;
        // The plus goes from numbers alone: a number "+1.5" is stored as 1.5, while a text field
        // "+1.5" keeps its sign.
        if (fields[column].number && text.starts_with('+')) text.remove_prefix(1);
        cells.push_back(
            {column,
             {fields[column].number ? CellKind::Number : CellKind::Text, std::string(text)}});
    }
    return cells;
}

}  // namespace

// The options and the error output come from Journal::scored through the callback; book and name
// are captured by reference, so both must outlive the scoring.
std::variant<Journal, std::string> readBookJournal(WorkbookArchive& book, const std::string& name) {
    return Journal::scored([&](const ScoreOptions& options, ErrorOutput& err) {
        return scoreBookJournal(book, name, options, err);
    });
}

// Goes over the book twice: the scorer finds the table's form, then the sheet's part is read again
// as raw bytes and edited. The book itself is left as it was; the caller puts the returned bytes
// in place of the entry at the returned path. On failure nothing is returned and problem already
// names the journal.
std::optional<EditedPart> bookWithRow(WorkbookArchive& book, const std::string& name,
                                      const JournalRow& row, std::string& problem) {
    FormCaught caught;
    ScoreOptions options = journalOptions();
    options.report = &caught;
    CaughtLines err;
    // Of the scorer's statuses only the format error refuses the row; any other passes as long as
    // the report has caught the book's form, without which there is no place to add to.
    if (scoreBookJournal(book, name, options, err) == exitFormatError || !caught.book()) {
        problem = err.first();
        return std::nullopt;
    }
    const BookTableForm& form = *caught.book();
    const std::optional<WorkbookKind> kind = workbookKind(book.entries());
    StringSink part;
    // The archive's problem is checked even after a read that returned true, so a part it
    // complained about is not edited.
    if (!kind || !book.read(form.part, part) || !book.problem().empty()) {
        // An unknown kind may leave the archive with no problem of its own, so the general refusal
        // stands in for it.
        problem = journalLine(name, book.problem().empty() ? notAWorkbook : book.problem());
        return std::nullopt;
    }
    std::optional<std::string> added =
        withRowAdded(*kind, part.bytes(), form.table, form.lastRow, bookCells(form, row), problem);
    if (!added) {
        problem = journalLine(name, problem, "; журнал не изменён");
        return std::nullopt;
    }
    return EditedPart{form.part, std::move(*added)};
}

// The ending is compared exactly, case included: "j.xlsx" gives Xlsx, "j.XLSX" and "j.xlsx.csv"
// give nothing.
std::optional<WorkbookKind> newJournalKind(std::string_view name) {
    if (name.ends_with(".xlsx")) return WorkbookKind::Xlsx;
    if (name.ends_with(".ods")) return WorkbookKind::Ods;
    return std::nullopt;
}

// On failure problem is left as withRowAdded set it, without the book's name, which the caller
// adds.
std::optional<BookEntries> newBookJournal(WorkbookKind kind, const JournalRow& row,
                                          std::string& problem) {
    const bool ods = kind == WorkbookKind::Ods;
    // Goes into the XML of both kinds unescaped, so it must hold no quote, ampersand or angle
    // bracket.
    constexpr std::string_view sheetName = "Журнал";
    // Only the header of this form is used below: it gives bookCells its columns, while the table
    // and row numbers are passed to withRowAdded directly.
    BookTableForm form{{}, 0, newJournalHeader(), 1};
    std::vector<AddedCell> header;
    for (std::size_t column = 0; column < form.header.size(); ++column)
        header.push_back({column, {CellKind::Text, form.header[column]}});
    std::string part;
    if (ods) {
        part =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
            "<office:body><office:spreadsheet><table:table table:name=\"" +
            std::string(sheetName) + "\"><table:table-column table:number-columns-repeated=\"" +
            std::to_string(form.header.size()) +
            "\"/></table:table></office:spreadsheet></office:body></office:document-content>";
    } else {
        part =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/>"
            "</worksheet>";
    }
    // The last row counts from one, and 0 means no rows yet: the header goes in after row 0 as row
    // 1, then the examination after row 1 as row 2. The second call must work on the first one's
    // result.
    std::optional<std::string> filled = withRowAdded(kind, part, 0, 0, header, problem);
    if (filled) filled = withRowAdded(kind, *filled, 0, 1, bookCells(form, row), problem);
    if (!filled) return std::nullopt;
    const std::string relationships =
        "http://schemas.openxmlformats.org/package/2006/relationships";
    // Serves both as the namespace of the r: prefix and as the start of the relationship types,
    // unlike the one above, which is the namespace of the .rels files themselves.
    const std::string officeDocument =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The paths and ids here refer to one another and must change together: in an .xlsx the
    // sheet's rId1 is looked up in xl/_rels/workbook.xml.rels, which leads to
    // worksheets/sheet1.xml, whose type [Content_Types].xml declares.
    return ods ? BookEntries{{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                             {"META-INF/manifest.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
                              "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:"
                              "1.0\" "
                              "manifest:version=\"1.2\"><manifest:file-entry "
                              "manifest:full-path=\"/\" "
                              "manifest:version=\"1.2\" "
                              "manifest:media-type=\"application/"
                              "vnd.oasis.opendocument.spreadsheet\"/>"
                              "<manifest:file-entry manifest:full-path=\"content.xml\" "
                              "manifest:media-type=\"text/xml\"/></manifest:manifest>"},
                             {"content.xml", *filled}}
               : BookEntries{
                     {"[Content_Types].xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" "
                      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                      "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
                     {"_rels/.rels",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"" +
                          relationships + "\"><Relationship Id=\"rId1\" Type=\"" + officeDocument +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                          "</Relationships>"},
                     {"xl/workbook.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook "
                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"" +
                          officeDocument + "\"><sheets><sheet name=\"" + std::string(sheetName) +
                          "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
                     {"xl/_rels/workbook.xml.rels",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"" +
                          relationships + "\"><Relationship Id=\"rId1\" Type=\"" + officeDocument +
                          "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                     {"xl/worksheets/sheet1.xml", *filled}};
}

}  // namespace quorvel::batch
