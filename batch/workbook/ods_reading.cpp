// Reading an .ods book: the manifest (whether it is encrypted), then the
// content, whose chosen table goes to the rows a row (or a run of rows
// alike) at a time.

#include <algorithm>

#include "workbook_namespaces.h"
#include "workbook_steps.h"

namespace quorvel::batch {
namespace {

constexpr std::string_view styleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view calcextNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// A name taken apart once, for the many elements and attributes asked of it.
struct SplitName {
    // Both members are views, so a SplitName must not outlive the text behind the name it was made
    // from.
    explicit SplitName(std::string_view name) : local(localName(name)), ns(namespaceOf(name)) {}
    bool is(std::string_view inNs, std::string_view name) const {
        return local == name && ns == inNs;
    }
    std::string_view local, ns;
};

// Walks the book as a small state machine: part_ names the part to read next, handler() gives the
// parser for it, and partRead() judges the result and moves on. nextPart() stays on the same part
// until partRead() is called, so the caller must alternate the two.
class OdsSteps : public WorkbookReading::Steps {
   public:
    OdsSteps(std::string wanted, RowSink& rows) : content_(*this, std::move(wanted), rows) {}

    std::optional<std::string> nextPart() const override {
        switch (part_) {
            case Part::Manifest: return "META-INF/manifest.xml";
            case Part::Content: return "content.xml";
            case Part::Done: break;
        }
        return std::nullopt;
    }

    bool sheetPartNext() const override { return part_ == Part::Content; }

    XmlHandler& handler() override {
        if (part_ == Part::Manifest) return manifest_;
        return content_;
    }

    // The manifest may be absent, as found is not looked at for it, but a missing content.xml is
    // an error.
    std::string partRead(bool found) override {
        // Asked before part_ moves on, because handler() picks the parser by part_ and would
        // otherwise answer for the next part.
        if (!handler().problem().empty()) return handler().problem();
        if (part_ == Part::Manifest) {
            part_ = Part::Content;
            return {};
        }
        part_ = Part::Done;
        if (!found) return missingPart("content.xml");
        // A chosen table may have an empty name, so an empty sheetName alone does not prove that
        // nothing was chosen; chosenSeen settles it.
        if (sheetName.empty() && !content_.chosenSeen) return missingSheet(content_.wanted, sheets);
        return {};
    }

   private:
    enum class Part { Manifest, Content, Done };

    // An encrypted book lists how each part is encrypted.
    struct ManifestPart : XmlHandler {
        void start(std::string_view name, std::span<const XmlAttribute>) override {
            // Compared by local name alone, so the element counts whatever its namespace.
            if (localName(name) == "encryption-data") problem_ = passwordProtected;
        }
        void end(std::string_view) override {}
        void text(std::string_view) override {}
    };

    // Builds rows from the content's events: startTable picks the sheet, startRow and startCell
    // clear the state, text gathers in cellText, endCell adds the cell to the row, and endRow
    // hands the row over. The depth counters keep nested tables and comments out of this.
    struct ContentPart : XmlHandler {
        ContentPart(OdsSteps& steps, std::string wanted, RowSink& rows)
            : steps(steps), wanted(std::move(wanted)), rows(rows) {}

        void start(std::string_view qualified, std::span<const XmlAttribute> attributes) override {
            const SplitName name(qualified);
            // Inside a comment every element raises the depth, whatever its name, so that end()
            // can lower it once for each and reach zero just as the comment closes.
            if (annotation > 0 || name.is(officeNs, "annotation")) {
                ++annotation;
            } else if (name.is(tableNs, "table")) {
                startTable(attribute(attributes, "name", tableNs),
                           attribute(attributes, "style-name", tableNs));
            } else if (tables == 0 && name.is(styleNs, "style")) {
                // Cleared for a style of another family, so that table properties met after it are
                // not credited to the table style before it. The hidden styles must be known
                // before the first table starts, since startTable looks them up at once.
                tableStyle = attribute(attributes, "family", styleNs) == "table"
                                 ? attribute(attributes, "name", styleNs)
                                 : "";
            } else if (tables == 0 && name.is(styleNs, "table-properties")) {
                // A hidden sheet's style says it is not displayed.
                if (!tableStyle.empty() && attribute(attributes, "display", tableNs) == "false")
                    hiddenStyles.push_back(tableStyle);
            } else if (tables != 1 || !chosen) {
                // Another sheet's content, or a table inside a cell.
            } else if (name.is(tableNs, "table-row")) {
                startRow(attribute(attributes, "number-rows-repeated", tableNs));
            } else if (name.is(tableNs, "table-cell") || name.is(tableNs, "covered-table-cell")) {
                startCell(name.is(tableNs, "covered-table-cell"), attributes);
            } else if (inCell && name.is(textNs, "p")) {
                // The break goes before each paragraph but the first: paragraphs "a" and "b" make
                // "a\nb", with no break at the end.
                if (paragraphs++ > 0) append("\n");
                ++inParagraph;
            } else if (inParagraph > 0 && name.is(textNs, "s")) {
                // The element stands for a run of spaces: a count of 3 adds three, and where no
                // usable count is given it adds one.
                const auto count = countAttribute(attribute(attributes, "c", textNs), 65535);
                append(std::string(count.value_or(1), ' '));
            } else if (inParagraph > 0 && name.is(textNs, "tab")) {
                append("\t");
            } else if (inParagraph > 0 && name.is(textNs, "line-break")) {
                append("\n");
            }
        }

        void end(std::string_view qualified) override {
            const SplitName name(qualified);
            if (annotation > 0) {
                --annotation;
            } else if (name.is(tableNs, "table")) {
                // A table inside a cell takes the depth from 1 to 2 and back to 1, so the chosen
                // sheet goes on after it; chosen is dropped when the outermost table ends.
                if (--tables == 0) chosen = false;
            } else if (tables != 1 || !chosen) {
            } else if (name.is(tableNs, "table-row")) {
                endRow();
            } else if (name.is(tableNs, "table-cell") || name.is(tableNs, "covered-table-cell")) {
                endCell();
            } else if (inCell && name.is(textNs, "p")) {
                --inParagraph;
            }
        }

        void text(std::string_view text) override {
            // inParagraph rises only within a cell of the chosen table, so text between tags
            // elsewhere, such as indentation, is dropped. Text is appended because the parser may
            // deliver one run in several pieces.
            if (annotation == 0 && inParagraph > 0) append(text);
        }

        void append(std::string_view text) {
            appendCellText(cellText, text, steps.sheetName, column, row.number, problem_);
        }

        // Unless one is named, the first sheet the user sees is read.
        void startTable(std::string_view name, std::string_view style) {
            // A nested table is counted, for end() to balance, but is not listed as a sheet.
            if (tables++ > 0) return;
            steps.sheets.emplace_back(name);
            const bool hidden =
                std::find(hiddenStyles.begin(), hiddenStyles.end(), style) != hiddenStyles.end();
            if (!hidden) steps.visible.emplace_back(name);
            // A sheet asked for by name is taken even when hidden, and chosenSeen keeps a second
            // match from being read. With none asked for, a hidden first table and a visible
            // second one, the second is chosen and beginSheet gets index 1.
            chosen = !chosenSeen && (wanted.empty() ? !hidden : name == wanted);
            if (!chosen) return;
            chosenSeen = true;
            steps.sheetName = name;
            rows.beginSheet(name, steps.sheets.size() - 1);
            nextRow = 1;
        }

        void startRow(std::string_view repeated) {
            row.cells.clear();
            row.number = nextRow;
            row.repeat = 1;
            column = 0;
            if (!repeated.empty()) {
                // Runs longer than the sheet are let through here because endRow refuses them only
                // if they hold something; the bound keeps the count sane for the sums made there.
                const auto count = countAttribute(repeated, sheetRowLimit * 16);
                if (!count) {
                    problem_ = "книга повреждена: неверное число повторов строки «" +
                               std::string(repeated) + "»";
                    return;
                }
                row.repeat = *count;
            }
        }

        void endRow() {
            // Rows past the sheet's last are refused, not dropped; empty ones
            // (LibreOffice fills the sheet out with them) cost nothing.
            if (row.number + row.repeat - 1 > sheetRowLimit && !row.empty()) {
                problem_ = pastTheSheet(steps.sheetName, true);
                return;
            }
            nextRow += row.repeat;
            // Empty rows are handed over too. A false from the sink is a request to stop, not an
            // error, so problem_ stays empty.
            if (!rows.row(row)) stop_ = true;
        }

        void startCell(bool covered, std::span<const XmlAttribute> attributes) {
            inCell = true;
            paragraphs = 0;
            cellText.clear();
            this->covered = covered;
            repeat = 1;
            // Each is cleared because a cell lists just the attributes it has, and a value left
            // from the previous cell would pass for its own.
            valueType = value = dateValue = timeValue = booleanValue = stringValue = formula = {};
            errorValue = false;
            std::string_view repeated;
            // Each attribute looked at once: a sheet has millions of cells.
            for (const XmlAttribute& attribute : attributes) {
                const SplitName name(attribute.name);
                if (name.ns == officeNs) {
                    if (name.local == "value-type") valueType = attribute.value;
                    if (name.local == "value") value = attribute.value;
                    if (name.local == "date-value") dateValue = attribute.value;
                    if (name.local == "time-value") timeValue = attribute.value;
                    if (name.local == "boolean-value") booleanValue = attribute.value;
                    if (name.local == "string-value") stringValue = attribute.value;
                } else if (name.ns == tableNs) {
                    if (name.local == "number-columns-repeated") repeated = attribute.value;
                    if (name.local == "formula") formula = attribute.value;
                } else if (name.is(calcextNs, "value-type")) {
                    errorValue = attribute.value == "error";
                }
            }
            // An empty string-value counts as none, so meaning() falls back to the text of the
            // paragraphs.
            hasStringValue = !stringValue.empty();
            if (!repeated.empty()) {
                // As with rows, a run of cells may reach past the sheet here; endCell refuses it
                // only if the cell holds something.
                const auto count = countAttribute(repeated, sheetColumnLimit * 16);
                if (!count) {
                    problem_ = "книга повреждена: неверное число повторов ячейки «" +
                               std::string(repeated) + "»";
                    return;
                }
                repeat = *count;
            }
        }

        void endCell() {
            inCell = false;
            // A cell covered by a merge counts as empty whatever it holds, but still takes up its
            // columns below.
            Cell cell = covered ? Cell{} : meaning();
            if (cell.kind != CellKind::Empty) {
                // Columns count from zero, so column + repeat is one past the run's last: column 2
                // repeated 3 times covers 2 to 4 and moves on to 5. A run ending exactly at the
                // limit is accepted.
                if (column + repeat > sheetColumnLimit) {
                    problem_ = pastTheSheet(steps.sheetName, false);
                    return;
                }
                row.cells.push_back({column, repeat, std::move(cell)});
            }
            column += repeat;
        }

        // What the cell holds, by its value type: the one place that reads an
        // .ods cell's value.
        Cell meaning() const {
            // The order of the tests matters. An error is recognised before the value type is
            // looked at, and a formula without a value type is reported as uncomputed before its
            // text could pass for a result.
            if (errorValue) return {CellKind::Error, cellText};
            if (!formula.empty() && valueType.empty()) return {CellKind::Uncomputed, formula};
            // LibreOffice keeps a boolean it did not make itself as this formula.
            if (valueType == "float" && (formula == "of:=TRUE()" || formula == "of:=FALSE()"))
                return {CellKind::Boolean, formula == "of:=TRUE()" ? "TRUE" : "FALSE"};
            if (valueType == "float" || valueType == "percentage" || valueType == "currency")
                return {CellKind::Number, value};
            if (valueType == "date") return {CellKind::Date, dateValue};
            // Times share the Date kind with dates, so whoever takes the cell has to tell them
            // apart by the value's form.
            if (valueType == "time") return {CellKind::Date, timeValue};
            if (valueType == "boolean") {
                // pandas writes the value as office:value, which LibreOffice reads too.
                const std::string& truth = booleanValue.empty() ? value : booleanValue;
                return {CellKind::Boolean, truth == "true" || truth == "1" ? "TRUE" : "FALSE"};
            }
            if (valueType == "string")
                return {CellKind::Text, hasStringValue ? stringValue : cellText};
            // No value type known here, but visible text: the text is kept rather than losing the
            // cell.
            if (!cellText.empty()) return {CellKind::Text, cellText};
            return {};
        }

        OdsSteps& steps;
        std::string wanted;
        RowSink& rows;
        int tables = 0;      // how deep in tables (a cell may hold one)
        int annotation = 0;  // how deep in a comment
        bool chosen = false, chosenSeen = false;
        // Rows are numbered from 1, whereas column below counts from 0.
        std::size_t nextRow = 1;
        SheetRow row;
        std::size_t column = 0, repeat = 1;
        bool inCell = false, covered = false, errorValue = false, hasStringValue = false;
        int paragraphs = 0, inParagraph = 0;
        // Kept as strings of their own because endCell needs them after the start tag's attributes
        // are gone.
        std::string cellText, valueType, value, dateValue, timeValue, booleanValue, stringValue,
            formula;
        std::string tableStyle;                 // the table style being read
        std::vector<std::string> hiddenStyles;  // the styles of hidden tables
    };

    Part part_ = Part::Manifest;
    ManifestPart manifest_;
    ContentPart content_;
};

}  // namespace

std::unique_ptr<WorkbookReading::Steps> odsSteps(std::string wantedSheet, RowSink& rows) {
    return std::make_unique<OdsSteps>(std::move(wantedSheet), rows);
}

}  // namespace quorvel::batch
