// The scored book written: its parts for .xlsx and .ods.

#include "workbook_writing.h"

#include "markup_text.h"

namespace quorvel::batch {

// Builds the XML of a one-sheet .xlsx or .ods book. workbookWriter() picks the writer for the
// kind; beginSheet(), row() and endSheet(), called in that order, gather the sheet's markup in a
// SheetPart, which passes it to the ByteSink in stretches. A failed write is remembered there and
// reported by endSheet(). parts() then lists the archive's entries, with the small ones in full
// and the sheet's own left empty, as its bytes went to the sink. Values and names pass through
// appendXmlText(), which is told whether they land in an attribute or in element text.
void appendXmlText(std::string& out, std::string_view text, bool attribute) {
    form::appendMarkup(out, text,
                       attribute ? form::MarkupPlace::Attribute : form::MarkupPlace::Text,
                       form::ControlCharacters::AsData);
}

namespace {

constexpr std::string_view xmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The sheet's part, gathered and handed to its sink a stretch at a time.
class SheetPart {
   public:
    explicit SheetPart(ByteSink& sink) : sink_(sink) {}
    // Callers append straight to this buffer; flush() empties the same string, so a reference to
    // it stays valid.
    std::string& text() { return text_; }
    void flushIfFull() {
        // A threshold of 1 MiB, not a cap: the writers call this after a whole row, so a stretch
        // can be larger. The result of flush() can be dropped here because failed_ keeps the
        // error.
        if (text_.size() >= (std::size_t(1) << 20)) flush();
    }
    bool flush() {
        // Once failed_ holds an error the sink is not called again, so the first error is the one
        // kept. The text is cleared even then, or the rest of a long sheet would pile up in
        // memory.
        const bool written = failed_.empty() && sink_.write(text_);
        if (!written && failed_.empty()) failed_ = sink_.error();
        text_.clear();
        return written;
    }
    const std::string& failed() const { return failed_; }

   private:
    ByteSink& sink_;
    std::string text_;
    std::string failed_;
};

// The parts of a written .xlsx that are the same for every book.
const std::string xlsxRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Cut off before the word that tells the parts apart: xlsxContentTypes() adds, for instance,
// "worksheet+xml". A std::string, so that + can join it to the literals around it.
const std::string xlsxMain = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// The part names here are the paths in XlsxWriter::parts() with a leading slash. Rename a part in
// both places, or its content type no longer applies to it.
std::string xlsxContentTypes() {
    return std::string(xmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
           xlsxMain +
           "sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
           xlsxMain +
           "worksheet+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" ContentType=\"" +
           xlsxMain +
           "styles+xml\"/>"
           "</Types>";
}

// The entry point of the package: a reader follows this relationship to find the workbook part.
// The target is relative to the archive's root.
std::string xlsxPackageRelationships() {
    return std::string(xmlDeclaration) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"" +
           xlsxRelationship +
           "officeDocument\" Target=\"xl/workbook.xml\"/>"
           "</Relationships>";
}

// Targets are relative to xl/, where the workbook lies, so "worksheets/sheet1.xml" means
// xl/worksheets/sheet1.xml. The id rId1 is what the sheet element in XlsxWriter::parts() refers
// to, so the two must agree.
std::string xlsxWorkbookRelationships() {
    return std::string(xmlDeclaration) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"" +
           xlsxRelationship +
           "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"" +
           xlsxRelationship +
           "styles\" Target=\"styles.xml\"/>"
           "</Relationships>";
}

// Style 1 shows a date: the dates of the book read stay dates.
std::string xlsxStyles() {
    // A cell's s attribute is a position in cellXfs, counted from 0: entry 0 is the plain style
    // and entry 1 has the built-in date format 14. Inserting an entry before it would change what
    // the s="1" of writeCell() shows. The fills none and gray125 stand first because Excel
    // reserves the first two places for them.
    return std::string(xmlDeclaration) +
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders "
           "count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
           "xfId=\"0\"/>"
           "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/></cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
           "builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
}

// Writes each cell with its own reference and each text inside the sheet, so rows can be streamed
// without a shared strings part. It gathers along the way what xl/workbook.xml needs: the sheet's
// name and the date system.
class XlsxWriter : public WorkbookWriter {
   public:
    explicit XlsxWriter(ByteSink& sink) : part_(sink) {}

    void beginSheet(std::string_view name) override {
        // Kept for parts(), since in an .xlsx the sheet's name stands in the workbook part and not
        // in the sheet's.
        name_ = name;
        part_.text() += xmlDeclaration;
        part_.text() +=
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData>";
    }

    void row(const SheetRow& row) override {
        // Leaving out an empty row moves nothing, as each written row carries its own number.
        if (row.empty()) return;
        // The sheet markup has no repeat count, so repeats are written out. A row with number 5
        // and repeat 3 becomes rows 5, 6 and 7, and in row 5 a run at column 2 with repeat 2
        // becomes C5 and D5.
        for (std::size_t r = 0; r < row.repeat; ++r) {
            std::string& out = part_.text();
            const std::string number = std::to_string(row.number + r);
            out += "<row r=\"" + number + "\">";
            for (const CellRun& run : row.cells) {
                for (std::size_t c = 0; c < run.repeat; ++c)
                    writeCell(out, columnLetters(run.column + c) + number, run.cell);
            }
            out += "</row>";
            // Inside the repeat loop, so that a row repeated many times does not gather in memory
            // as a whole.
            part_.flushIfFull();
        }
    }

    bool endSheet() override {
        part_.text() += "</sheetData></worksheet>";
        // Sends what is left below the threshold. Its result is not needed, since failed() also
        // tells of a write that failed during an earlier row.
        part_.flush();
        failure_ = part_.failed();
        return failure_.empty();
    }

    std::vector<ArchivePart> parts() const override {
        std::string workbook(xmlDeclaration);
        workbook +=
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
        // from1904_ is set while cells are written, so parts() gives the right date system only
        // after the last row. Without this mark, serials counted from 1904 would be read as days
        // 1462 too early.
        if (from1904_) workbook += "<workbookPr date1904=\"1\"/>";
        workbook += "<sheets><sheet name=\"";
        appendXmlText(workbook, name_, true);
        workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        return {
            {"[Content_Types].xml", xlsxContentTypes()},
            {"_rels/.rels", xlsxPackageRelationships()},
            {"xl/workbook.xml", workbook},
            {"xl/_rels/workbook.xml.rels", xlsxWorkbookRelationships()},
            {"xl/styles.xml", xlsxStyles()},
            {"xl/worksheets/sheet1.xml", {}, false, true},
        };
    }

   private:
    // A kind either writes its whole element and returns, or opens a v element and breaks, leaving
    // the value and the closing tags to the lines after the switch. A new kind must follow one of
    // the two ways, or the markup will not balance.
    void writeCell(std::string& out, const std::string& reference, const Cell& cell) {
        out += "<c r=\"" + reference + "\"";
        switch (cell.kind) {
            case CellKind::Empty: out += "/>"; return;
            case CellKind::Number: out += "><v>"; break;
            case CellKind::Text:
                // An inline string keeps the text in the cell itself; xml:space="preserve" keeps
                // its leading and trailing spaces.
                out += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
                appendXmlText(out, cell.value, false);
                out += "</t></is></c>";
                return;
            case CellKind::Boolean:
                out += " t=\"b\"><v>";
                // Any value other than exactly "TRUE" is written as false.
                out += cell.value == "TRUE" ? "1" : "0";
                out += "</v></c>";
                return;
            case CellKind::Error: out += " t=\"e\"><v>"; break;
            case CellKind::Uncomputed:
                // The formula stays, for a spreadsheet program to compute.
                out += "><f>";
                appendXmlText(out, cell.value, false);
                out += "</f></c>";
                return;
            case CellKind::Date:
                // Once set, it stays set: the date system belongs to the whole book, so one date
                // counted from 1904 decides it. The serials themselves are written unchanged.
                from1904_ = from1904_ || cell.from1904;
                // A serial is stored as a plain number, and only style 1 makes it show as a date.
                // The other forms are text, so the cell's type marks them as a date instead.
                out += dateForm(cell) == DateForm::Serial ? " s=\"1\"><v>" : " t=\"d\"><v>";
                break;
        }
        // The common ending for numbers, errors and dates, whose v element is still open.
        appendXmlText(out, cell.value, false);
        out += "</v></c>";
    }

    SheetPart part_;
    std::string name_;
    bool from1904_ = false;
};

constexpr std::string_view odsMediaType = "application/vnd.oasis.opendocument.spreadsheet";

// Keeps repeated rows and cells as counts in attributes, so a long run costs one element. The
// sheet's name and styles go into the same part as the rows, so nothing has to be remembered for
// parts().
class OdsWriter : public WorkbookWriter {
   public:
    explicit OdsWriter(ByteSink& sink) : part_(sink) {}

    void beginSheet(std::string_view name) override {
        std::string& out = part_.text();
        out += xmlDeclaration;
        // The styles must be here because writeCell() names them: ce1 leads to the date format N1,
        // and ce2 to the time format N2. Renaming one means changing the cells' style names too.
        out +=
            "<office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
            "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
            "office:version=\"1.2\">"
            // Dates shown as dates and times as times (yyyy-mm-dd, hh:mm:ss),
            // not as a date and a midnight.
            "<office:automatic-styles>"
            "<number:date-style style:name=\"N1\"><number:year number:style=\"long\"/>"
            "<number:text>-</number:text><number:month number:style=\"long\"/>"
            "<number:text>-</number:text><number:day number:style=\"long\"/></number:date-style>"
            "<number:time-style style:name=\"N2\"><number:hours number:style=\"long\"/>"
            "<number:text>:</number:text><number:minutes number:style=\"long\"/>"
            "<number:text>:</number:text><number:seconds number:style=\"long\"/>"
            "</number:time-style>"
            "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
            "style:data-style-name=\"N1\"/>"
            "<style:style style:name=\"ce2\" style:family=\"table-cell\" "
            "style:data-style-name=\"N2\"/>"
            "</office:automatic-styles>"
            "<office:body><office:spreadsheet><table:table table:name=\"";
        appendXmlText(out, name, true);
        out += "\"><table:table-column table:number-columns-repeated=\"1024\"/>";
    }

    // Rows carry no number in this format, and row.number is not used: a row's place follows from
    // the rows before it. Blank rows must therefore be handed over as well, or later ones move up.
    void row(const SheetRow& row) override {
        std::string& out = part_.text();
        out += "<table:table-row";
        if (row.repeat > 1)
            out += " table:number-rows-repeated=\"" + std::to_string(row.repeat) + "\"";
        out += ">";
        // The next column to be written. With runs at column 0 (repeat 2) and column 5, it is 2
        // after the first run, so a gap of 3 fills columns 2 to 4. Runs must come in rising order
        // without overlap, as a run starting before this column would land at it instead.
        std::size_t column = 0;
        for (const CellRun& run : row.cells) {
            if (run.column > column) gap(out, run.column - column);
            writeCell(out, run);
            column = run.column + run.repeat;
        }
        // The format requires at least one cell in a row, so a row without runs gets an empty one.
        if (row.cells.empty()) gap(out, 1);
        out += "</table:table-row>";
        part_.flushIfFull();
    }

    bool endSheet() override {
        // Closes, innermost first, the elements that beginSheet() left open.
        part_.text() +=
            "</table:table></office:spreadsheet></office:body></office:document-content>";
        part_.flush();
        failure_ = part_.failed();
        return failure_.empty();
    }

    std::vector<ArchivePart> parts() const override {
        // ODF asks for mimetype as the package's first entry, uncompressed, so that the type can
        // be read without unpacking; keep it at the head of this list. The manifest names the same
        // media type for the package as a whole.
        return {
            {"mimetype", std::string(odsMediaType), true},
            {"META-INF/manifest.xml",
             std::string(xmlDeclaration) +
                 "<manifest:manifest "
                 "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                 "manifest:version=\"1.2\">"
                 "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                 "manifest:media-type=\"" +
                 std::string(odsMediaType) +
                 "\"/>"
                 "<manifest:file-entry manifest:full-path=\"content.xml\" "
                 "manifest:media-type=\"text/xml\"/>"
                 "</manifest:manifest>"},
            {"content.xml", {}, false, true},
        };
    }

   private:
    // Cells carry no column reference either, so skipped columns must be filled with empty cells
    // to keep the next run in its place.
    static void gap(std::string& out, std::size_t columns) {
        out += "<table:table-cell";
        if (columns > 1)
            out += " table:number-columns-repeated=\"" + std::to_string(columns) + "\"";
        out += "/>";
    }

    // A text as paragraphs, its runs of spaces and its tabs as ODF writes them.
    static void paragraphs(std::string& out, std::string_view text) {
        // There is at least one paragraph, even for an empty text, and each line break starts
        // another: "a\n\nb" gives three, the middle one empty.
        out += "<text:p>";
        for (std::size_t at = 0; at < text.size();) {
            const char c = text[at];
            if (c == '\n') {
                out += "</text:p><text:p>";
                ++at;
            } else if (c == '\t') {
                out += "<text:tab/>";
                ++at;
            } else if (c == ' ' && (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n' ||
                                    at + 1 == text.size() || text[at + 1] == ' ')) {
                // A space that XML would fold into its neighbours: spaces counted.
                std::size_t end = at;
                while (end < text.size() && text[end] == ' ') ++end;
                // Two spaces in "a  b" become one element with the count 2. The single space in "a
                // b" does not come here and is written as an ordinary character.
                out += "<text:s text:c=\"" + std::to_string(end - at) + "\"/>";
                at = end;
            } else {
                // The search starts one past at, because the character at at may itself be a lone
                // space; starting on it would find an empty stretch and the loop would never move
                // on. So "a b" is written as "a" and then " b".
                const std::size_t end = text.find_first_of("\n\t ", at + 1);
                const std::size_t stop = end == std::string_view::npos ? text.size() : end;
                appendXmlText(out, text.substr(at, stop - at), false);
                at = stop;
            }
        }
        out += "</text:p>";
    }

    static void writeCell(std::string& out, const CellRun& run) {
        out += "<table:table-cell";
        if (run.repeat > 1)
            out += " table:number-columns-repeated=\"" + std::to_string(run.repeat) + "\"";
        const Cell& cell = run.cell;
        // Writes the type and value as attributes and closes the element, so any other attribute
        // must be added before the call. A number 2.5 gives the type float and the value 2.5, with
        // no paragraph inside.
        const auto valued = [&](std::string_view type, std::string_view attribute) {
            out += " office:value-type=\"";
            out += type;
            out += "\" office:";
            out += attribute;
            out += "=\"";
            appendXmlText(out, cell.value, true);
            out += "\"/>";
        };
        switch (cell.kind) {
            case CellKind::Empty: out += "/>"; return;
            case CellKind::Number: valued("float", "value"); return;
            case CellKind::Boolean:
                out += " office:value-type=\"boolean\" office:boolean-value=\"";
                out += cell.value == "TRUE" ? "true" : "false";
                out += "\"/>";
                return;
            case CellKind::Date:
                // Times and dates differ in three things that must go together: the style, the
                // value type and the name of the attribute that holds the value.
                if (dateForm(cell) == DateForm::Duration) {
                    out += " table:style-name=\"ce2\"";
                    valued("time", "time-value");
                } else {
                    out += " table:style-name=\"ce1\"";
                    valued("date", "date-value");
                }
                return;
            case CellKind::Uncomputed:
                // Written without a value type or value, so the cell remains a formula still to be
                // computed. It stands in an attribute, hence the attribute form of escaping.
                out += " table:formula=\"";
                appendXmlText(out, cell.value, true);
                out += "\"/>";
                return;
            case CellKind::Text:
            case CellKind::Error:
                // An error value needs its formula; without one, its code stays as text.
                out += " office:value-type=\"string\">";
                paragraphs(out, cell.value);
                out += "</table:table-cell>";
                return;
        }
    }

    SheetPart part_;
};

}  // namespace

// The writer keeps a reference to sheetPart, so the sink must outlive it.
std::unique_ptr<WorkbookWriter> workbookWriter(WorkbookKind kind, ByteSink& sheetPart) {
    if (kind == WorkbookKind::Xlsx) return std::make_unique<XlsxWriter>(sheetPart);
    return std::make_unique<OdsWriter>(sheetPart);
}

}  // namespace quorvel::batch
