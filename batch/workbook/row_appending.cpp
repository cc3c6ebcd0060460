/*
 * Adds one row to a sheet's markup in a single pass, copying what surrounds it byte for byte. A
 * splitter feeds tags and text to RowAdder, which appends them to out_ while tracking depth, the
 * table and the number of the current row. The row goes before the first row numbered past it,
 * takes the place of an .ods run starting at its number, or follows the last row when the table
 * ends. An .ods part is matched by namespace, which needs the scope kept in step with the depth;
 * an .xlsx part is matched by local name. The text is handed out only once the row was placed
 * without a problem.
 */
#include "row_appending.h"

#include <algorithm>
#include <initializer_list>

#include "sheet_editing.h"
#include "workbook_namespaces.h"
#include "workbook_steps.h"
#include "xml_markup.h"

namespace quorvel::batch {
namespace {

// A count attribute of a tag (r, number-rows-repeated), if it has one.
std::optional<std::size_t> countOf(std::string_view tag, const NamespaceScope* scope,
                                   std::string_view ns, std::string_view local) {
    for (const RawAttribute& attribute : rawAttributes(tag)) {
        // Without a scope, as for .xlsx, the attribute is matched by its plain name; with one, by
        // namespace, whatever prefix the document uses.
        const bool named =
            scope ? scope->names(attribute.name, ns, local, false) : attribute.name == local;
        if (named) return countAttribute(expandedValue(attribute.value), std::size_t(1) << 31);
    }
    return std::nullopt;
}

std::string qualified(std::string_view prefix, std::string_view local) {
    return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
}

// depth_ is raised before tag() and lowered in closed(), after endTag(), so both see the depth of
// the element itself. That lets tableDepth_ and rowDepth_ be compared with it directly.
class RowAdder : public MarkupHandler {
   public:
    // Rows are numbered from 1, so a lastRow of 0 places the row first. The cells are held by
    // reference and must outlive the adder.
    RowAdder(WorkbookKind kind, std::size_t table, std::size_t lastRow,
             const std::vector<AddedCell>& cells)
        : ods_(kind == WorkbookKind::Ods), table_(table), row_(lastRow + 1), cells_(cells) {}

    void markup(MarkupKind kind, std::string_view bytes) override {
        if (skipping_ > 0) {
            // The last row of an empty run given up to the added row.
            if (kind == MarkupKind::StartTag) ++skipping_;
            // The dropped row's own end tag brings the count from 1 to 0 and is swallowed too,
            // without passing through closed().
            if (kind == MarkupKind::EndTag) --skipping_;
            return;
        }
        if (kind == MarkupKind::StartTag || kind == MarkupKind::EmptyTag) {
            const bool empty = kind == MarkupKind::EmptyTag;
            ++depth_;
            // Opened before tag() looks at the name, because a tag may use a prefix that it
            // declares itself.
            if (ods_) scope_.open(bytes, depth_);
            tag(bytes, empty);
            if (empty) closed();
            return;
        }
        if (kind == MarkupKind::EndTag) {
            endTag(bytes);
            closed();
            return;
        }
        out_.append(bytes);
    }

    // Moves the text out, so it can be called just once. A problem found on the way wins over a
    // row not placed.
    std::optional<std::string> finish(std::string& problem) {
        if (!problem_.empty()) {
            problem = problem_;
            return std::nullopt;
        }
        if (!added_) {
            problem = "на листе не найдено место для новой строки журнала";
            return std::nullopt;
        }
        return std::move(out_);
    }

   private:
    bool isRow(std::string_view name) const {
        return ods_ ? scope_.names(name, tableNs, "table-row") : localOf(name) == "row";
    }
    bool isTable(std::string_view name) const {
        return ods_ ? scope_.names(name, tableNs, "table") : localOf(name) == "sheetData";
    }

    void tag(std::string_view bytes, bool empty) {
        const std::string_view name = tagName(bytes);
        if (!ods_ && localOf(name) == "dimension") {
            // The dimension is rewritten when met, which is before the rows are seen, so it relies
            // on row_ and the cells alone.
            out_ += widenedDimension(bytes);
            return;
        }
        if (isTable(name)) {
            // table_ counts from zero: with table_ 1, the second table tag met is the one taken.
            inTable_ = ods_ ? tables_++ == table_ : true;
            tableDepth_ = depth_;
            // The tag is not in out_ yet, so its length is added: the place for a row in a table
            // without any is right after its opening tag.
            afterLastRow_ = out_.size() + bytes.size();
            rowSeen_ = false;
            if (inTable_ && empty) {
                // <sheetData/>: no rows yet.
                std::string open(bytes);
                // The closing "/>" becomes ">", so that <sheetData/> turns into a start tag, the
                // row and an end tag. No end tag will come from the document, hence inTable_ is
                // cleared here.
                open.replace(open.size() - 2, 2, ">");
                out_ += open;
                add(prefixOf(name));
                out_ += "</" + std::string(name) + ">";
                inTable_ = false;
                return;
            }
        }
        // rowDepth_ is zero outside rows, so a row nested in a cell is not counted as the sheet's.
        if (inTable_ && !added_ && isRow(name) && rowDepth_ == 0) {
            rowDepth_ = depth_;
            // An .ods row has no number and is counted from the runs before it; an .xlsx row
            // without r follows the one before. An .ods run of 4 from row 3 makes the next row 7.
            const std::size_t first =
                ods_ ? nextRow_ : countOf(bytes, nullptr, {}, "r").value_or(nextRow_);
            const std::size_t repeat =
                ods_ ? countOf(bytes, &scope_, tableNs, "number-rows-repeated").value_or(1) : 1;
            nextRow_ = first + repeat;
            if (first >= row_) {
                // With row 8 to add, an .xlsx row 10 gets it just before, while an .xlsx row 8 is
                // a conflict. An .ods run starting at 8 gives up one of its rows instead, and
                // giveUpOne then writes or drops the tag itself.
                if (first > row_ || ods_) {
                    add(prefixOf(name));
                    if (ods_ && first == row_) return giveUpOne(bytes, empty, repeat);
                } else {
                    problem_ = "строка " + std::to_string(row_) +
                               " листа после журнала уже есть; новая строка не добавлена";
                }
            }
        } else if (inTable_ && isRow(name) && rowDepth_ == 0) {
            // Still tracked once the row is added, so that closed() can tell where rows end.
            rowDepth_ = depth_;
        }
        out_.append(bytes);
    }

    // The empty run at the added row's place: one row fewer, or gone.
    void giveUpOne(std::string_view bytes, bool empty, std::size_t repeat) {
        // A run of 1000 becomes 999, so the rows after it keep their numbers.
        if (repeat > 1) {
            const std::optional<std::string_view> prefix = scope_.prefixFor(tableNs, true);
            out_ +=
                withAttribute(bytes, qualified(prefix.value_or("table"), "number-rows-repeated"),
                              std::to_string(repeat - 1));
            return;
        }
        // One row: it goes, its end tag with it (an empty tag is closed by the caller).
        if (empty) return;
        // The rest of the element is left to markup() to swallow. closed() will not run for it, so
        // the row depth, scope and depth are undone here.
        skipping_ = 1;
        rowDepth_ = 0;
        scope_.closeTo(depth_ - 1);
        --depth_;
    }

    void endTag(std::string_view bytes) {
        const std::string_view name = tagName(bytes);
        if (inTable_ && depth_ == tableDepth_ && isTable(name)) {
            // The table ends with the row not yet placed: it goes after the
            // last row (before what an .ods table holds after its rows).
            if (!added_ && problem_.empty()) {
                // What follows the last row is lifted off, the row is written in its place, and
                // the rest is put back behind it.
                std::string rest = out_.substr(afterLastRow_);
                out_.resize(afterLastRow_);
                add(prefixOf(name));
                out_ += rest;
            }
            inTable_ = false;
        }
        out_.append(bytes);
    }

    void closed() {
        if (depth_ == rowDepth_) {
            rowDepth_ = 0;
            // The end tag is already in out_ at this point, so the next row can be put directly
            // here.
            if (inTable_) afterLastRow_ = out_.size();
            rowSeen_ = inTable_;
        }
        // A table's columns come before its rows: a table of none yet
        // takes the row after them.
        if (inTable_ && !rowSeen_ && depth_ == tableDepth_ + 1) afterLastRow_ = out_.size();
        if (ods_) scope_.closeTo(depth_ - 1);
        --depth_;
    }

    // Appends pieces of markup to the part.
    void put(std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) out_.append(piece);
    }

    // The added row, its elements in the prefix of the sheet's own (an .ods
    // row in the prefixes its content declares).
    void add(std::string_view prefix) {
        // Set before anything is written; from here on later rows and the table's end leave the
        // row alone.
        added_ = true;
        if (ods_) return addOdsRow();
        const std::string row = qualified(prefix, "row"), c = qualified(prefix, "c"),
                          v = qualified(prefix, "v"), t = qualified(prefix, "t"),
                          is = qualified(prefix, "is"), number = std::to_string(row_);
        put({"<", row, " r=\"", number, "\">"});
        for (const AddedCell& added : cells_) {
            const std::string reference = columnLetters(added.column) + number;
            // A number is written as it stands, without escaping, so its value must already be
            // valid number text.
            if (added.cell.kind == CellKind::Number) {
                put({"<", c, " r=\"", reference, "\"><", v, ">", added.cell.value, "</", v, "></",
                     c, ">"});
                continue;
            }
            // Text is held in the cell itself, so no shared string table in another part has to
            // change. The space attribute keeps blanks at its ends.
            put({"<", c, " r=\"", reference, "\" t=\"inlineStr\"><", is, "><", t,
                 " xml:space=\"preserve\">"});
            appendXmlText(out_, added.cell.value, false);
            put({"</", t, "></", is, "></", c, ">"});
        }
        put({"</", row, ">"});
    }

    void addOdsRow() {
        const auto prefix = [&](std::string_view ns, std::string_view fallback) {
            return std::string(scope_.prefixFor(ns, true).value_or(fallback));
        };
        const std::string table = prefix(tableNs, "table"), office = prefix(officeNs, "office"),
                          text = prefix(textNs, "text");
        const std::string row = qualified(table, "table-row"),
                          cell = qualified(table, "table-cell"), p = qualified(text, "p");
        put({"<", row, ">"});
        // The next free column, counted from zero. The cells must come in rising column order, as
        // a gap is filled only forwards.
        std::size_t column = 0;
        for (const AddedCell& added : cells_) {
            // After a cell in column 0 the next free is 1, so a cell in column 4 is preceded by
            // one empty cell repeated 3 times. A gap of one takes a plain empty cell.
            if (added.column > column + 1) {
                put({"<", cell, " ", qualified(table, "number-columns-repeated"), "=\"",
                     std::to_string(added.column - column), "\"/>"});
            } else if (added.column > column) {
                put({"<", cell, "/>"});
            }
            const bool number = added.cell.kind == CellKind::Number;
            put({"<", cell, " ", qualified(office, "value-type"), "=\"",
                 number ? "float" : "string", "\""});
            // An .ods number is given twice: the attribute holds the value, the paragraph the text
            // shown.
            if (number) put({" ", qualified(office, "value"), "=\"", added.cell.value, "\""});
            put({"><", p, ">"});
            appendXmlText(out_, added.cell.value, false);
            put({"</", p, "></", cell, ">"});
            column = added.column + 1;
        }
        put({"</", row, ">"});
    }

    // An .xlsx dimension that covers the added row and its cells.
    std::string widenedDimension(std::string_view bytes) const {
        for (const RawAttribute& attribute : rawAttributes(bytes)) {
            if (attribute.name != "ref") continue;
            const std::string ref = expandedValue(attribute.value);
            const std::size_t colon = ref.find(':');
            const auto first = parseReference(ref.substr(0, colon));
            // A reference without a colon is a single cell, which is then both first and last.
            const auto last =
                colon == std::string::npos ? first : parseReference(ref.substr(colon + 1));
            if (!first || !last) return std::string(bytes);
            std::size_t columns = last->column;
            for (const AddedCell& added : cells_) columns = std::max(columns, added.column);
            // The range can grow but not shrink: A1:D7 with row 8 added and no cell right of D
            // becomes A1:D8.
            const std::size_t rows = std::max(last->row, row_);
            std::string widened = columnLetters(first->column);
            widened.append(std::to_string(first->row)).append(":").append(columnLetters(columns));
            widened.append(std::to_string(rows));
            return withAttribute(bytes, "ref", widened);
        }
        return std::string(bytes);
    }

    bool ods_;
    std::size_t table_, row_;
    const std::vector<AddedCell>& cells_;
    // Filled for .ods alone; .xlsx names are matched without it.
    NamespaceScope scope_;
    std::string out_;
    int depth_ = 0, tableDepth_ = 0, rowDepth_ = 0, skipping_ = 0;
    bool inTable_ = false, added_ = false;
    std::size_t tables_ = 0, nextRow_ = 1;
    std::size_t afterLastRow_ = 0;  // where in out_ the table's last row ended
    bool rowSeen_ = false;          // a row of the table has ended
    std::string problem_;
};

}  // namespace

// The part given is left as it is and the new text is returned. On failure there is no text, and
// problem says why.
std::optional<std::string> withRowAdded(WorkbookKind kind, std::string_view part, std::size_t table,
                                        std::size_t lastRow, const std::vector<AddedCell>& cells,
                                        std::string& problem) {
    RowAdder adder(kind, table, lastRow, cells);
    MarkupSplitter splitter(adder);
    if (!splitter.feed(part)) {
        problem = "в части листа слишком длинный тег";
        return std::nullopt;
    }
    // Ends the splitter's input before the adder is asked, since adder.finish() moves the text
    // away.
    splitter.finish();
    return adder.finish(problem);
}

}  // namespace quorvel::batch
