// A held row's cells read, and the row written with an edit's cells.

#include "held_rows.h"

#include <algorithm>

#include "workbook_namespaces.h"
#include "workbook_steps.h"

namespace quorvel::batch {

// Groups the tokens between the row's own start and end tags into its direct children by counting
// depth. For <row><c><v>5</v></c></row> the tokens run from 0 to 6, and the one child has first 1,
// last 5 and hasElements set. Text between cells becomes a child that is not an element, so
// writeRow can copy it through. A row of a single token has no children.
std::vector<RowChild> childrenOf(const HeldRow& row) {
    std::vector<RowChild> children;
    if (row.tokens.size() < 2) return children;
    int depth = 0;
    for (std::size_t i = 1; i + 1 < row.tokens.size(); ++i) {
        const MarkupKind kind = row.tokens[i].kind;
        if (depth == 0) {
            if (kind == MarkupKind::StartTag) {
                children.push_back({i, i, true, false});
                depth = 1;
            } else {
                children.push_back({i, i, kind == MarkupKind::EmptyTag, false});
            }
            continue;
        }
        if (kind == MarkupKind::StartTag || kind == MarkupKind::EmptyTag)
            children.back().hasElements = true;
        if (kind == MarkupKind::StartTag) ++depth;
        if (kind == MarkupKind::EndTag && --depth == 0) children.back().last = i;
    }
    return children;
}

std::optional<std::size_t> repeatCount(std::string_view raw, std::size_t limit) {
    return countAttribute(expandedValue(raw), limit);
}

// A range reference split where its last cell begins: "A1:R50" as "A1" and
// R50; a lone cell as itself and itself. Nothing for a reference that is none.
std::optional<std::pair<std::string, CellReference>> rangeEnd(std::string_view raw) {
    const std::string ref = expandedValue(raw);
    const std::size_t colon = ref.find(':');
    const auto end =
        parseReference(colon == std::string::npos ? ref : std::string_view(ref).substr(colon + 1));
    if (!end) return std::nullopt;
    return std::pair{colon == std::string::npos ? ref : ref.substr(0, colon), *end};
}

// Raises a table's reach and does not lower it. With reaches empty, table 2 and reach 7 give {0,
// 0, 7}; a later reach of 4 for the same table changes nothing.
void reachAtLeast(std::vector<std::size_t>& reaches, std::size_t table, std::size_t reach) {
    if (reaches.size() <= table) reaches.resize(table + 1);
    reaches[table] = std::max(reaches[table], reach);
}

// Gives the prefix, colon included, to write a name of this namespace with. If the scope has none,
// the declaration is appended to tag, so tag must end inside a start tag that is still open,
// before its ">". The prefix then holds for that element and what is inside it. An empty prefix,
// the default namespace, gives an empty string.
std::string qualified(const NamespaceScope& scope, std::string& tag, std::string_view uri,
                      std::string_view usual, bool attribute) {
    if (const auto prefix = scope.prefixFor(uri, attribute))
        return prefix->empty() ? std::string() : std::string(*prefix) + ":";
    tag += " xmlns:" + std::string(usual) + "=\"" + std::string(uri) + "\"";
    return std::string(usual) + ":";
}

// One past the last column in use, counted from 0. Cells that hold nothing have reach 0 and do not
// raise it, yet they still move next on, so an .ods cell after 3 empty repeated ones starts at
// column 3.
std::size_t HeldRowCells::reach() const {
    std::size_t reach = 0, next = 0;
    for (const RowChild& child : childrenOf(row_)) {
        const CellSpan span = cellOf(child, next);
        if (!span.cell) continue;
        reach = std::max(reach, span.reach);
        next = span.column + span.repeat;
    }
    return reach;
}

void HeldRowCells::write(std::string& out, const RowEdit& edit) const {
    for (const RowCopy& copy : edit.copies) writeRow(out, copy, edit.copies.size() > 1);
}

// What a child of the row is, as a cell: its column, and how far it reaches.
CellSpan HeldRowCells::cellOf(const RowChild& child, std::size_t next) const {
    CellSpan span;
    if (!child.element) return span;
    const std::string_view tag = row_.token(child.first);
    const std::string_view name = tagName(tag);
    const auto attributes = rawAttributes(tag);
    // A cell may declare a namespace of its own (as this editor writes a
    // prefix the part lacks).
    NamespaceScope own;
    if (tag.find("xmlns") != std::string_view::npos) {
        own = scope_;
        own.open(tag, depth_ + 2);
    }
    // The scope is copied only for a tag that mentions xmlns; for the others own stays empty and
    // the row's scope serves.
    const NamespaceScope& names = own.empty() ? scope_ : own;
    if (!ods()) {
        if (localOf(name) != "c") return span;
        span.cell = true;
        span.column = next;
        for (const RawAttribute& attribute : attributes) {
            if (attribute.name == "r") {
                // A cell without a readable r stands right after the one before it, in the column
                // next gives.
                if (const auto place = parseReference(expandedValue(attribute.value)))
                    span.column = place->column;
            } else if (attribute.name == "s") {
                span.style = attribute.whole;
            }
        }
        // A cell with just a style is no content, so its reach stays as it was and the table does
        // not seem wider than it is.
        if (child.hasElements) span.reach = span.column + 1;
        return span;
    }
    const bool covered = names.names(name, tableNs, "covered-table-cell");
    if (!covered && !names.names(name, tableNs, "table-cell")) return span;
    span.cell = true;
    span.column = next;
    // A covered cell lies under a merged one, so it counts as used even when it is empty.
    bool used = covered || child.hasElements;
    std::size_t spanned = 1;
    for (const RawAttribute& attribute : attributes) {
        const std::string_view local = localOf(attribute.name);
        if (names.names(attribute.name, tableNs, "number-columns-repeated", false)) {
            span.repeat = repeatCount(attribute.value, sheetColumnLimit * 16).value_or(1);
            // The name is kept as the file spells it, prefix included, so that repeated() changes
            // that very attribute.
            span.repeatName = attribute.name;
        } else if (names.names(attribute.name, tableNs, "number-columns-spanned", false)) {
            spanned = repeatCount(attribute.value, sheetColumnLimit).value_or(1);
            used = true;
        } else if (names.names(attribute.name, tableNs, "style-name", false)) {
            span.style = attribute.whole;
        } else if (local == "value-type" || local == "formula" ||
                   names.names(attribute.name, tableNs, "number-rows-spanned", false)) {
            used = true;
        }
    }
    // A cell can take up more columns than it repeats over: at column 3, spanning 4 columns and
    // not repeated, it reaches 7.
    if (used) span.reach = span.column + std::max(span.repeat, spanned);
    return span;
}

// The row with the cells of one copy put into it.
void HeldRowCells::writeRow(std::string& out, const RowCopy& copy, bool oneOfMany) const {
    const std::vector<RowChild> children = childrenOf(row_);
    std::vector<CellSpan> spans;
    std::string_view headerStyle;
    std::size_t next = 0;
    // A first pass over the cells, before any output: the style for results comes from the last
    // cell in use, and next must end up just past the row's last cell, where writeCell starts to
    // fill a gap.
    for (const RowChild& child : children) {
        spans.push_back(cellOf(child, next));
        if (!spans.back().cell) continue;
        if (spans.back().reach > 0) headerStyle = spans.back().style;
        next = spans.back().column + spans.back().repeat;
    }
    const std::string_view start = row_.token(0);
    const std::string_view name = tagName(start);
    // New cells take the prefix of the row's own tag, so they fall in the same namespace as the
    // row.
    const std::string prefix = prefixOf(name).empty() ? "" : std::string(prefixOf(name)) + ":";
    out += rowStart(start, copy, oneOfMany);
    std::size_t put = 0;
    // Writes the waiting results that lie left of column. The single index put moves through
    // copy.cells once, so the cells must be in ascending order of column, without duplicates.
    const auto putBefore = [&](std::size_t column) {
        while (put < copy.cells.size() && copy.cells[put].column < column)
            writeCell(out, prefix, copy, copy.cells[put++], headerStyle, next);
    };
    // The results not put in place go right after the row's last cell:
    // before what may follow the cells (an extension list), and where
    // the reader, which passes over anything else, counts them.
    std::size_t lastCell = children.size();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (spans[i].cell) lastCell = i;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const RowChild& child = children[i];
        const CellSpan& span = spans[i];
        if (!span.cell) {
            out += row_.span(child.first, child.last);
            continue;
        }
        putBefore(span.column);
        const std::size_t end = span.column + span.repeat;
        std::size_t from = span.column;
        // Results that land on this cell split it. For a cell at column 2 repeated 5 times and a
        // result for column 4, columns 2 and 3 are written as a repeat of 2, then the result, then
        // columns 5 and 6 as another repeat of 2. A cell that is not repeated is replaced whole.
        while (put < copy.cells.size() && copy.cells[put].column < end) {
            const CellPut& cell = copy.cells[put++];
            // Nothing to take away from a cell that holds nothing.
            if (cell.cell.kind == CellKind::Empty && span.reach == 0) continue;
            repeated(out, child, span, cell.column - from);
            // writeCell moves the position it is given. It gets a copy here, because next has to
            // stay at the end of the row for the results that follow the last cell.
            std::size_t inPlace = cell.column;
            writeCell(out, prefix, copy, cell, headerStyle, inPlace, true);
            from = cell.column + 1;
        }
        repeated(out, child, span, end - from);
        if (i == lastCell) putBefore(sheetColumnLimit * 16);
    }
    // Has work left only in a row without any cells, where the loop did not meet a last cell.
    putBefore(sheetColumnLimit * 16);
    // A row of one token was self-closing. rowStart has opened its tag, so the end tag has to be
    // made here.
    if (row_.tokens.size() == 1) {
        out += "</" + std::string(name) + ">";
    } else {
        out += row_.token(row_.tokens.size() - 1);
    }
}

std::string HeldRowCells::rowStart(std::string_view tag, const RowCopy& copy,
                                   bool oneOfMany) const {
    std::string start(tag);
    // The row is about to receive cells, so a self-closing <row r="5"/> becomes <row r="5">;
    // writeRow adds the matching end tag.
    if (start.ends_with("/>")) start.replace(start.size() - 2, 2, ">");
    if (ods()) {
        // A row written as several copies stands for one row each time, so the repeat count is
        // taken off every copy; left on, it would multiply the rows. A single copy keeps its
        // count.
        if (!oneOfMany) return start;
        for (const RawAttribute& attribute : rawAttributes(start)) {
            if (scope_.names(attribute.name, tableNs, "number-rows-repeated", false))
                return withAttribute(start, std::string(attribute.name), std::nullopt);
        }
        return start;
    }
    // The columns an .xlsx row says it spans take the results in.
    std::size_t last = 0;
    // Columns count from 0 and spans from 1, hence the 1 added. With spans="1:5" and a result in
    // column 7, last is 8 and the row says "1:8". The range is not narrowed, and a value that does
    // not parse stays as it is.
    for (const CellPut& cell : copy.cells) last = std::max(last, cell.column + 1);
    for (const RawAttribute& attribute : rawAttributes(start)) {
        if (attribute.name != "spans") continue;
        const std::string spans = expandedValue(attribute.value);
        const std::size_t colon = spans.find(':');
        const auto first =
            countAttribute(std::string_view(spans).substr(0, colon), sheetColumnLimit);
        const auto end =
            colon == std::string::npos
                ? std::nullopt
                : countAttribute(std::string_view(spans).substr(colon + 1), sheetColumnLimit);
        if (first && end && last > *end)
            return withAttribute(start, "spans",
                                 std::to_string(*first) + ":" + std::to_string(last));
    }
    return start;
}

// An .ods cell written for that many of the columns it repeats over.
void HeldRowCells::repeated(std::string& out, const RowChild& child, const CellSpan& span,
                            std::size_t columns) const {
    if (columns == 0) return;
    // The cell is whole, so its tokens are copied exactly as they were read.
    if (columns == span.repeat) {
        out += row_.span(child.first, child.last);
        return;
    }
    // Only a cell that says how often it repeats is ever split.
    out += withAttribute(
        row_.token(child.first), span.repeatName,
        columns == 1 ? std::nullopt : std::optional<std::string_view>(std::to_string(columns)));
    // Each part of a split cell gets the full content and the end tag, since every column it
    // covered held the same value. A self-closing cell has nothing after its tag.
    if (child.last > child.first) out += row_.span(child.first + 1, child.last);
}

// A put cell; at in an .ods row says where the row's cells have come to,
// so that the gap before it is filled with empty cells.
void HeldRowCells::writeCell(std::string& out, const std::string& prefix, const RowCopy& copy,
                             const CellPut& put, std::string_view headerStyle, std::size_t& at,
                             bool inPlace) const {
    const std::string_view style = put.headerStyle ? headerStyle : std::string_view();
    if (!ods()) {
        // An .xlsx cell names its own place, so leaving one out does not shift the others.
        if (put.cell.kind == CellKind::Empty) return;
        // Column 17 in row 50 gives r="R50". The row number comes from the copy, not from the held
        // row's tag.
        out += "<" + prefix + "c r=\"" + columnLetters(put.column) + std::to_string(copy.number) +
               "\"";
        if (!style.empty()) out.append(" ").append(style);
        if (put.cell.kind == CellKind::Number) {
            out += "><" + prefix + "v>";
            appendXmlText(out, put.cell.value, false);
            out += "</" + prefix + "v></" + prefix + "c>";
        } else {
            // An inline string keeps the text in the cell itself, so the workbook's shared strings
            // need no new entry. Without xml:space the blanks at its ends could be lost.
            out += " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t xml:space=\"preserve\">";
            appendXmlText(out, put.cell.value, false);
            out += "</" + prefix + "t></" + prefix + "is></" + prefix + "c>";
        }
        return;
    }
    const std::string cell = prefix + "table-cell";
    if (put.cell.kind == CellKind::Empty) {
        // In place of a cell, an empty one keeps the cells after it where they were.
        if (inPlace) out += "<" + cell + "/>";
        // Past the row's last cell nothing is written and at stays put, so the gap before the next
        // result takes in this column too.
        return;
    }
    // An .ods cell has no address and its place follows from the cells before it. With at 4 and a
    // result for column 7, one empty cell repeated 3 times goes first; for column 5 a single empty
    // cell without a count is enough.
    if (!inPlace && put.column > at) {
        out += "<" + cell;
        if (put.column - at > 1) {
            const std::string table = qualified(out, tableNs, "table", true);
            out +=
                " " + table + "number-columns-repeated=\"" + std::to_string(put.column - at) + "\"";
        }
        out += "/>";
    }
    at = put.column + 1;
    out += "<" + cell;
    if (!style.empty()) out.append(" ").append(style);
    // This must come while the cell's tag is open, because a missing declaration is written into
    // it as an attribute.
    const std::string office = qualified(out, officeNs, "office", true);
    if (put.cell.kind == CellKind::Number) {
        out += " " + office + "value-type=\"float\" " + office + "value=\"";
        appendXmlText(out, put.cell.value, true);
        out += "\"/>";
        return;
    }
    // Asked for before the tag is closed although the prefix is used on the paragraphs inside: a
    // declaration on the cell covers them.
    const std::string text = qualified(out, textNs, "text", false);
    out += " " + office + "value-type=\"string\">";
    paragraphs(out, text, put.cell.value);
    out += "</" + cell + ">";
}

// A text as paragraphs, its runs of spaces and its tabs as ODF writes them.
void HeldRowCells::paragraphs(std::string& out, const std::string& prefix, std::string_view text) {
    // The paragraph is opened before the loop, so an empty text still gives one empty paragraph,
    // and each newline closes one and opens the next.
    out += "<" + prefix + "p>";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\n') {
            out.append("</").append(prefix).append("p><").append(prefix).append("p>");
            ++at;
        } else if (c == '\t') {
            out += "<" + prefix + "tab/>";
            ++at;
        } else if (c == ' ' && (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n' ||
                                at + 1 == text.size() || text[at + 1] == ' ')) {
            // A space that XML would fold into its neighbours: spaces counted.
            std::size_t end = at;
            while (end < text.size() && text[end] == ' ') ++end;
            // In "a  b" both spaces go out as one element with a count of 2. The single space in
            // "a b" does not come here and stays plain text.
            out.append("<").append(prefix).append("s ").append(prefix).append("c=\"");
            out.append(std::to_string(end - at)).append("\"/>");
            at = end;
        } else {
            // The search starts one past at, because the character at at may itself be a plain
            // single space. Starting on it would find it again, write nothing and leave the loop
            // standing still.
            const std::size_t end = text.find_first_of("\n\t ", at + 1);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            appendXmlText(out, text.substr(at, stop - at), false);
            at = stop;
        }
    }
    out += "</" + prefix + "p>";
}
}  // namespace quorvel::batch
