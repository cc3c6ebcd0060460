// Reading an .xlsx book: the workbook (its sheets), the workbook's
// relations (where their parts are), the styles (which cells are dates),
// the shared strings, then the sheet itself, row by row.

#include <algorithm>
#include <charconv>
#include <map>

#include "workbook_steps.h"

namespace quorvel::batch {
namespace {

// The text of a <t> that stands for itself: not a ruby's phonetic run.
class RichText {
   public:
    // Phonetic runs are counted, so the `<t>` inside `<rPh><t>` leaves inText_ false and its
    // reading never joins the string, while a `<t>` after the `</rPh>` is taken again.
    void start(std::string_view local) {
        if (local == "rPh") ++phonetic_;
        if (local == "t" && phonetic_ == 0) inText_ = true;
    }
    void end(std::string_view local) {
        if (local == "rPh") --phonetic_;
        if (local == "t") inText_ = false;
    }
    // Whether text now belongs to the string.
    bool taking() const { return inText_; }

   private:
    int phonetic_ = 0;
    bool inText_ = false;
};

// A shared string's index as a message shows it: on one line, and short.
std::string shownIndex(std::string_view text) {
    std::string shown(text.substr(0, 32));
    // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would compare as
    // negative, and every such letter would turn into a blank.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text.size() > 32 ? shown + "…" : shown;
}

// The whole text has to be one decimal number: "12" gives 12, while "", "-1", " 12", "12a" and a
// number too large for size_t all give nothing. Callers choose what that means: a missing style
// counts as 0, a missing shared string is an error.
std::optional<std::size_t> parseIndex(std::string_view text) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return index;
}

// Goes through the book's parts as a state machine: part_ says which part is due, nextPart() gives
// its path, handler() takes its events and partRead() moves on. The order is needed. The workbook
// gives the sheet's relation id, the relations turn it into a path, and the styles and strings
// have to be complete before the sheet, whose cells are resolved against them as each one ends.
class XlsxSteps : public WorkbookReading::Steps {
   public:
    XlsxSteps(std::string wanted, RowSink& rows) : wanted_(std::move(wanted)), rows_(rows) {}

    std::optional<std::string> nextPart() const override {
        switch (part_) {
            case Part::Workbook: return "xl/workbook.xml";
            case Part::Relations: return "xl/_rels/workbook.xml.rels";
            case Part::Styles: return stylesPath_;
            case Part::Strings: return stringsPath_;
            case Part::Sheet: return sheetPath_;
            case Part::Done: break;
        }
        return std::nullopt;
    }

    bool sheetPartNext() const override { return part_ == Part::Sheet; }

    // Done shares the sheet's handler, so a problem met in the last part is still the one found
    // once the reading is over.
    XmlHandler& handler() override {
        switch (part_) {
            case Part::Workbook: return workbook_;
            case Part::Relations: return relations_;
            case Part::Styles: return styles_;
            case Part::Strings: return strings_;
            case Part::Sheet:
            case Part::Done: break;
        }
        return sheet_;
    }

    // An empty result means go on. A problem the handler met comes first and leaves part_ where it
    // is, as does any error from the steps below.
    std::string partRead(bool found) override {
        if (!handler().problem().empty()) return handler().problem();
        switch (part_) {
            case Part::Workbook: return workbookRead(found);
            case Part::Relations: return relationsRead(found);
            // Whether the styles or strings were found is not asked. Without styles dateStyles
            // stays empty and no number reads as a date by its style; without strings the book
            // still reads until a cell refers to one, which meaning() then reports.
            case Part::Styles:
                part_ = stringsPath_.empty() ? Part::Sheet : Part::Strings;
                skipAbsent();
                return {};
            case Part::Strings: part_ = Part::Sheet; return {};
            case Part::Sheet: part_ = Part::Done; return found ? "" : missingPart(sheetPath_);
            case Part::Done: break;
        }
        return {};
    }

   private:
    enum class Part { Workbook, Relations, Styles, Strings, Sheet, Done };

    // Lists the sheets for the caller, in the workbook's order, then picks the one to read. With a
    // hidden "Lists" before a visible "Sales", no wanted name gives "Sales", while asking for
    // "Lists" gives the hidden sheet.
    std::string workbookRead(bool found) {
        if (!found) return missingPart("xl/workbook.xml");
        const auto& entries = workbook_.entries;
        for (const SheetEntry& entry : entries) {
            sheets.push_back(entry.name);
            if (!entry.hidden) visible.push_back(entry.name);
        }
        // Unless one is named, the first sheet the user sees: a hidden one
        // (a lookup list, say) is not the book's first.
        auto chosen = std::find_if(entries.begin(), entries.end(), [&](const SheetEntry& entry) {
            return wanted_.empty() ? !entry.hidden : entry.name == wanted_;
        });
        // Every sheet is hidden and none was named: the first one is taken after all. A book with
        // no sheets still falls through to the error below.
        if (chosen == entries.end() && wanted_.empty()) chosen = entries.begin();
        if (chosen == entries.end()) return missingSheet(wanted_, sheets);
        sheetName = chosen->name;
        // Only an id so far: the path it stands for is in the next part, so the sheet cannot be
        // opened yet.
        relation_ = chosen->relation;
        part_ = Part::Relations;
        return {};
    }

    std::string relationsRead(bool found) {
        if (!found) return missingPart("xl/_rels/workbook.xml.rels");
        const auto target = relations_.targets.find(relation_);
        if (target == relations_.targets.end())
            return "книга повреждена: у листа \"" + sheetName + "\" нет своей части";
        sheetPath_ = target->second;
        stylesPath_ = relations_.styles;
        stringsPath_ = relations_.strings;
        part_ = Part::Styles;
        // Has to follow the copying of the paths, which it tests; without it nextPart() would ask
        // for a part with an empty path.
        skipAbsent();
        return {};
    }

    // Parts a book may go without.
    void skipAbsent() {
        // The order of the two tests lets one call pass over both parts: with neither path set,
        // Styles becomes Strings and then, on the next line, Sheet.
        if (part_ == Part::Styles && stylesPath_.empty()) part_ = Part::Strings;
        if (part_ == Part::Strings && stringsPath_.empty()) part_ = Part::Sheet;
    }

    struct SheetEntry {
        std::string name, relation;
        bool hidden = false;
    };

    // <sheets><sheet name r:id state/> and whether dates count from 1904.
    struct WorkbookPart : XmlHandler {
        void start(std::string_view name, std::span<const XmlAttribute> attributes) override {
            const std::string_view local = localName(name);
            if (local == "sheet") {
                const std::string_view state = attribute(attributes, "state");
                // Attributes are matched by local name, so "id" finds r:id whatever its prefix,
                // and sheetId is not mistaken for it. A sheet without a state counts as visible.
                entries.push_back({std::string(attribute(attributes, "name")),
                                   std::string(attribute(attributes, "id")),
                                   state == "hidden" || state == "veryHidden"});
            } else if (local == "workbookPr") {
                const std::string_view value = attribute(attributes, "date1904");
                from1904 = value == "1" || value == "true";
            }
        }
        void end(std::string_view) override {}
        void text(std::string_view) override {}
        std::vector<SheetEntry> entries;
        bool from1904 = false;
    };

    // Each relation's part, as a path in the archive.
    struct RelationsPart : XmlHandler {
        // External targets are addresses outside the archive, so they are left out of the map. If
        // the chosen sheet pointed at one, relationsRead() would find no part for it.
        void start(std::string_view name, std::span<const XmlAttribute> attributes) override {
            if (localName(name) != "Relationship" ||
                attribute(attributes, "TargetMode") == "External")
                return;
            const std::string path = archivePath(attribute(attributes, "Target"));
            const std::string_view type = attribute(attributes, "Type");
            targets[std::string(attribute(attributes, "Id"))] = path;
            // The type is a URI whose beginning differs between the transitional and strict forms
            // of the format, so only its end is compared.
            if (type.ends_with("/styles")) styles = path;
            if (type.ends_with("/sharedStrings")) strings = path;
        }
        void end(std::string_view) override {}
        void text(std::string_view) override {}
        // A target is relative to the workbook's folder, or from the archive's root.
        static std::string archivePath(std::string_view target) {
            // "/xl/worksheets/a.xml" gives "xl/worksheets/a.xml", "worksheets/a.xml" gives the
            // same, and "../custom/a.xml" gives "custom/a.xml". Since the workbook's folder lies
            // just below the root, one "../" already reaches it and further ones are only dropped.
            if (target.starts_with('/')) return std::string(target.substr(1));
            std::string path = "xl/";
            while (target.starts_with("../")) {
                target.remove_prefix(3);
                path.clear();
            }
            return path + std::string(target);
        }
        std::map<std::string, std::string> targets;
        std::string styles, strings;
    };

    // Which cell formats show dates: <numFmts>, which comes first, then <cellXfs>.
    struct StylesPart : XmlHandler {
        void start(std::string_view name, std::span<const XmlAttribute> attributes) override {
            const std::string_view local = localName(name);
            // Other lists in the styles hold `<xf>` elements too, such as cellStyleXfs. A cell's s
            // attribute is an index into cellXfs alone, so counting the others would shift every
            // style.
            if (local == "cellXfs") inCellFormats = true;
            if (local == "numFmt") {
                if (const auto id = parseIndex(attribute(attributes, "numFmtId")))
                    codes[int(*id)] = std::string(attribute(attributes, "formatCode"));
            } else if (local == "xf" && inCellFormats) {
                // A format without a readable numFmtId counts as 0 and still gets its entry, as an
                // entry's place in dateStyles is its style number. The code is empty for a format
                // that `<numFmts>` does not define, and isDateFormat() then has the id to go by.
                const int id = int(parseIndex(attribute(attributes, "numFmtId")).value_or(0));
                const auto code = codes.find(id);
                dateStyles.push_back(
                    isDateFormat(id, code == codes.end() ? std::string_view() : code->second));
            }
        }
        void end(std::string_view name) override {
            if (localName(name) == "cellXfs") inCellFormats = false;
        }
        void text(std::string_view) override {}
        // A style past the end of the list, or any style when the book has none, is not a date, so
        // the value stays a number.
        bool isDate(std::size_t style) const {
            return style < dateStyles.size() && dateStyles[style];
        }
        std::map<int, std::string> codes;
        std::vector<bool> dateStyles;  // by style: whether it shows a date
        bool inCellFormats = false;
    };

    // <sst><si>text or runs</si>...</sst>
    struct StringsPart : XmlHandler {
        void start(std::string_view name, std::span<const XmlAttribute>) override {
            const std::string_view local = localName(name);
            // The entry is made at `<si>`, not at its first text: an empty string has to take its
            // index too, or all the later ones would shift.
            if (local == "si" && charge(stringCost)) strings.emplace_back();
            rich.start(local);
        }
        void end(std::string_view name) override { rich.end(localName(name)); }
        void text(std::string_view text) override {
            // Text arrives in runs that are joined: `<r><t>Ab</t></r><r><t>c</t></r>` gives "Abc".
            // The test for an empty list keeps back() from being called before the first `<si>`.
            if (!rich.taking() || strings.empty() || !charge(text.size())) return;
            strings.back() += text;
        }
        // Each string costs its text and its own room, so that a count of
        // empty strings is limited as their text is: the room a string takes
        // on the command line, the same in the page, whose strings are smaller.
        static constexpr std::size_t stringCost = 32;
        // A string of three bytes costs 35: 32 when it starts and 3 for its text. A total just at
        // the limit still passes; past it problem_ is set, which also stops the parser.
        bool charge(std::size_t size) {
            bytes += size;
            if (bytes <= sharedTextLimit) return true;
            problem_ = "общие строки книги занимают больше " +
                       std::to_string(sharedTextLimit >> 20) + " МиБ";
            return false;
        }
        std::vector<std::string> strings;
        std::size_t bytes = 0;
        RichText rich;
    };

    // <sheetData><row r><c r s t><v/><is/></c></row></sheetData>
    struct SheetPart : XmlHandler {
        explicit SheetPart(XlsxSteps& steps) : steps(steps) {}

        void start(std::string_view name, std::span<const XmlAttribute> attributes) override {
            const std::string_view local = localName(name);
            if (!begun) {
                // With the part's first element, even where it has no rows.
                begun = true;
                steps.rows_.beginSheet(steps.sheetName, 0);
            }
            if (local == "row") {
                startRow(attribute(attributes, "r"));
            } else if (local == "c") {
                startCell(attributes);
            } else if (local == "v") {
                inValue = true;
            } else if (local == "f") {
                // inFormula lasts until `</f>`, but hasFormula until the next cell starts:
                // meaning() needs it at `</c>`, and an `<f/>` without text counts as a formula as
                // well.
                inFormula = hasFormula = true;
            } else if (local == "is") {
                inInline = true;
            } else if (inInline) {
                rich.start(local);
            }
        }

        void end(std::string_view name) override {
            const std::string_view local = localName(name);
            // A row is handed on only when it ends, with all its cells. If the sink returns false
            // the parse stops through stop_ with problem_ empty, so partRead() treats it as an
            // ordinary end and not as an error.
            if (local == "row") {
                // Rows numbered past the sheet's last are refused, not dropped.
                if (row.number > sheetRowLimit && !row.empty())
                    problem_ = pastTheSheet(steps.sheetName, true);
                else if (!steps.rows_.row(row))
                    stop_ = true;
            } else if (local == "c") {
                endCell();
            } else if (local == "v") {
                inValue = false;
            } else if (local == "f") {
                inFormula = false;
            } else if (local == "is") {
                inInline = false;
            } else if (inInline) {
                rich.end(local);
            }
        }

        void text(std::string_view text) override {
            if (inValue || (inInline && rich.taking()))
                appendCellText(value, text, steps.sheetName, column, row.number, problem_);
            else if (inFormula)
                appendCellText(formula, text, steps.sheetName, column, row.number, problem_);
        }

        // Row numbers have to rise. After row 5, a row without a number becomes 6, one marked 9 is
        // taken as 9, and another 5 is refused. For the first row nothing is added, so
        // row.number's initial value is the lowest one accepted.
        void startRow(std::string_view number) {
            const std::size_t next = row.number + (started ? 1 : 0);
            row.cells.clear();
            column = 0;
            started = true;
            if (number.empty()) {
                row.number = next;
            } else if (const auto given = countAttribute(number, sheetRowLimit);
                       given && *given >= next) {
                row.number = *given;
            } else {
                problem_ = "книга повреждена: неверный номер строки «" + std::string(number) +
                           "» на листе \"" + steps.sheetName + "\"";
            }
        }

        void startCell(std::span<const XmlAttribute> attributes) {
            // Copied into a string, because meaning() looks at it only when the cell ends, after
            // the event that brought these attributes is over.
            type = attribute(attributes, "t");
            style = parseIndex(attribute(attributes, "s")).value_or(0);
            value.clear();
            formula.clear();
            hasFormula = false;
            const std::string_view reference = attribute(attributes, "r");
            // A cell without a reference stands where column already is: one past the cell before
            // it, or at the row's start.
            if (reference.empty()) return;
            const auto place = parseReference(reference);
            // The reference must name this very row and may not go back. After a cell at column 2,
            // column is 3: a reference to 2 again is refused, and one to 5 leaves a gap. This
            // keeps each row's cells in column order without repeats.
            if (!place || place->row != row.number || place->column < column) {
                problem_ = "книга повреждена: неверная ссылка на ячейку «" +
                           std::string(reference) + "» на листе \"" + steps.sheetName + "\"";
                return;
            }
            column = place->column;
        }

        void endCell() {
            // Worked out before the test below, since meaning() itself may set problem_, and a
            // cell it could not read must not get into the row.
            Cell cell = meaning();
            if (!problem_.empty()) return;
            if (cell.kind != CellKind::Empty) row.cells.push_back({column, 1, std::move(cell)});
            // Empty cells move the column too, though they are not kept, so that a following cell
            // without a reference still lands in its place.
            ++column;
        }

        // What the cell holds, by its type: the one place that reads an
        // .xlsx cell's value.
        Cell meaning() {
            // openpyxl writes a formula with an empty value; a text formula
            // (t="str") may have computed an empty text.
            if (hasFormula && value.empty() && type != "str" && type != "inlineStr")
                return {CellKind::Uncomputed, formula};
            if (type == "s") {
                const auto index = parseIndex(value);
                const auto& strings = steps.strings_.strings;
                // With 10 strings the last valid index is 9. An empty or unreadable value fails
                // here as well, so a cell never silently loses its text.
                if (!index || *index >= strings.size()) {
                    problem_ = "книга повреждена: ячейка " + columnLetters(column) +
                               std::to_string(row.number) + " ссылается на общую строку «" +
                               shownIndex(value) + "», а их в книге " +
                               std::to_string(strings.size());
                    return {};
                }
                return {CellKind::Text, strings[*index]};
            }
            // Tested before the empty value below, so that an empty text, computed or written in
            // place, remains a text cell.
            if (type == "inlineStr" || type == "str") return {CellKind::Text, value};
            if (type == "b") return {CellKind::Boolean, value == "1" ? "TRUE" : "FALSE"};
            if (type == "e") return {CellKind::Error, value};
            if (value.empty()) return {};
            // This type writes its date out as text and does not count days, so unlike the dates
            // known by their style it carries no word about 1904.
            if (type == "d") return {CellKind::Date, value};
            if (steps.styles_.isDate(style))
                return {CellKind::Date, value, steps.workbook_.from1904};
            return {CellKind::Number, value};
        }

        XlsxSteps& steps;
        // One row is reused for the whole sheet: startRow() empties its cells but needs the number
        // left from the row before.
        SheetRow row;
        bool begun = false;
        bool started = false;
        // Where the next cell goes unless it says otherwise; while a cell is open, its own column.
        std::size_t column = 0;
        std::string type;
        std::size_t style = 0;
        std::string value, formula;
        bool inValue = false, inInline = false, inFormula = false;
        bool hasFormula = false;
        RichText rich;
    };

    std::string wanted_;
    // Held by reference, as the caller's, so the sink has to outlive these steps.
    RowSink& rows_;
    Part part_ = Part::Workbook;
    std::string relation_, sheetPath_, stylesPath_, stringsPath_;
    WorkbookPart workbook_;
    RelationsPart relations_;
    StylesPart styles_;
    StringsPart strings_;
    // Keeps a reference back to these steps, through which it reads the styles, strings and sheet
    // name that the earlier parts left there.
    SheetPart sheet_{*this};
};

}  // namespace

std::unique_ptr<WorkbookReading::Steps> xlsxSteps(std::string wantedSheet, RowSink& rows) {
    return std::make_unique<XlsxSteps>(std::move(wantedSheet), rows);
}

}  // namespace quorvel::batch
