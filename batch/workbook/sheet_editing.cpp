// The sheet's part copied through, its rows given their result cells.

#include "sheet_editing.h"

#include <algorithm>
#include <cstdint>

#include "markup_text.h"
#include "workbook_namespaces.h"
#include "workbook_steps.h"
#include "xml_events.h"
#include "xml_markup.h"

namespace quorvel::batch {

void appendXmlText(std::string& out, std::string_view text, bool attribute) {
    form::appendMarkup(out, text,
                       attribute ? form::MarkupPlace::Attribute : form::MarkupPlace::Text,
                       form::ControlCharacters::AsData);
}

namespace {

struct Token {
    MarkupKind kind;
    std::size_t at, size;
};

// A row element held whole, from its start tag to its end tag.
struct HeldRow {
    std::string bytes;
    std::vector<Token> tokens;

    void add(MarkupKind kind, std::string_view piece) {
        // Text that comes in pieces stays one token.
        if (kind == MarkupKind::Text && !tokens.empty() && tokens.back().kind == MarkupKind::Text)
            tokens.back().size += piece.size();
        else
            tokens.push_back({kind, bytes.size(), piece.size()});
        bytes += piece;
    }
    std::string_view token(std::size_t i) const {
        return std::string_view(bytes).substr(tokens[i].at, tokens[i].size);
    }
    // The bytes from token first to token last, both included.
    std::string_view span(std::size_t first, std::size_t last) const {
        return std::string_view(bytes).substr(
            tokens[first].at, tokens[last].at + tokens[last].size - tokens[first].at);
    }
    void clear() {
        bytes.clear();
        tokens.clear();
    }
};

// What stands in a row: a child element (a cell, mostly), from token first
// to token last, or text between them.
struct RowChild {
    std::size_t first, last;
    bool element;
    bool hasElements;  // elements inside it
};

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

// One cell of a row as the editor needs it.
struct CellSpan {
    bool cell = false;
    std::size_t column = 0, repeat = 1;
    std::size_t reach = 0;   // the column after the last it uses; 0: it uses none
    std::string_view style;  // its style attribute, whole
    std::string_view repeatName;
};

}  // namespace

// Both passes: the part's markup walked, its rows held whole.
class SheetEditor::Pass : public ByteSink, public MarkupHandler {
   public:
    Pass(WorkbookKind kind, ByteSink* out) : kind_(kind), out_(out), splitter_(*this) {}

    bool write(std::string_view bytes) override {
        if (!error_.empty()) return false;
        if (!splitter_.feed(bytes) && error_.empty()) {
            error_ = "тег XML длиннее " + std::to_string(MarkupSplitter::tagLimit >> 20) + " МиБ";
        }
        return error_.empty() && failure_.empty();
    }

    void markup(MarkupKind kind, std::string_view bytes) override {
        if (editing()) return take(kind, bytes);
        const std::uint64_t at = offset_;
        offset_ += bytes.size();
        const bool outside = !inRow_;
        if (outside && (kind == MarkupKind::StartTag || kind == MarkupKind::EmptyTag)) noteCut(at);
        take(kind, bytes);
        if (outside) keepOpen(kind, bytes);
    }

    void take(MarkupKind kind, std::string_view bytes) {
        if (!error_.empty()) return;
        if (inRow_) {
            // A row holds no more cells than a sheet has columns (empty
            // ones the reader passes over would be held here all the same).
            if (rowDepth_ == 1 && (kind == MarkupKind::StartTag || kind == MarkupKind::EmptyTag) &&
                ++rowChildren_ > sheetColumnLimit) {
                error_ = "в строке листа больше " + std::to_string(sheetColumnLimit) + " ячеек";
                return;
            }
            row_.add(kind, bytes);
            if (kind == MarkupKind::StartTag) ++rowDepth_;
            if (kind == MarkupKind::EndTag && --rowDepth_ == 0) {
                rowEnded();
                scope_.closeTo(--depth_);
            }
            return;
        }
        switch (kind) {
            case MarkupKind::StartTag:
            case MarkupKind::EmptyTag: {
                ++depth_;
                scope_.open(bytes, depth_);
                const bool held = opened(bytes, kind == MarkupKind::EmptyTag);
                if (kind == MarkupKind::EmptyTag) {
                    scope_.closeTo(--depth_);
                    closed(bytes);
                }
                if (!held) emit(bytes);
                return;
            }
            case MarkupKind::EndTag:
                closed(bytes);
                scope_.closeTo(--depth_);
                emit(bytes);
                return;
            case MarkupKind::Text:
            case MarkupKind::Other: emit(bytes); return;
        }
    }

    bool finish() {
        splitter_.finish();
        if (!editing()) settleCuts();
        if (inRow_) emit(row_.bytes);
        release();
        flush();
        if (failure_.empty() && (unmatched_ || !edits.empty()))
            failure_ = "строки листа не удалось сопоставить при записи; книга не записана";
        return failure_.empty();
    }

    std::size_t used(std::size_t table) const { return table < used_.size() ? used_[table] : 0; }
    const std::vector<PartCut>& cuts() const { return cuts_; }

    const std::string& failure() const { return failure_; }

    std::size_t chosen = noneChosen;
    std::size_t width = 0;  // with the results; 0 until the header is found
    std::deque<RowEdit> edits;

   private:
    bool ods() const { return kind_ == WorkbookKind::Ods; }
    bool editing() const { return out_ != nullptr; }
    bool isTable(std::string_view tag, std::string_view local) const {
        return scope_.names(tagName(tag), tableNs, local);
    }
    // Whether rows here are the ones this pass holds.
    bool rowsHeld() const {
        if (!ods()) return true;
        return tableDepth_ == 1 && (!editing() || table_ == chosen);
    }

    // The first pass notes where the part may be cut: before a tag inside
    // the part's root but outside every row, a stretch after the last cut.
    void noteCut(std::uint64_t at) {
        if (spoilt_ || depth_ == 0 || openBytes_ > longestOpenTags) return;
        if (at - (cuts_.empty() ? 0 : cuts_.back().offset) < partCutEvery) return;
        cuts_.push_back({at, open_});
    }

    // The start tags of the elements open outside rows, kept for the cuts.
    void keepOpen(MarkupKind kind, std::string_view bytes) {
        if (spoilt_) return;
        if (kind == MarkupKind::StartTag && !inRow_) {
            open_.emplace_back(bytes);
            openBytes_ += bytes.size();
            // Tags deeper than any parser takes, or too long to carry: no cuts.
            spoilt_ = open_.size() > std::size_t(XmlHandler::xmlDepthLimit) ||
                      openBytes_ > longestOpenTags;
        } else if (kind == MarkupKind::EndTag) {
            spoilt_ = open_.empty();
            if (spoilt_) return;
            openBytes_ -= open_.back().size();
            open_.pop_back();
        }
    }

    // A part with a stretch too long between two cuts is parsed whole.
    void settleCuts() {
        std::uint64_t from = 0;
        for (const PartCut& cut : cuts_) {
            spoilt_ = spoilt_ || cut.offset - from > longestPiece;
            from = cut.offset;
        }
        if (spoilt_ || offset_ - from > longestPiece) cuts_.clear();
        open_.clear();
    }

    // An element opens outside any row; true when its tag is held.
    bool opened(std::string_view tag, bool empty) {
        const std::string_view name = tagName(tag);
        if (!ods()) {
            const std::string_view local = localOf(name);
            if (local == "row") return holdRow(tag, empty);
            if (local == "dimension" && editing()) return openHole(std::string(tag));
            if (local == "mergeCell" && !editing()) mergedRange(tag);
            return false;
        }
        if (isTable(tag, "table")) {
            if (tableDepth_ == 0) table_ = tablesSeen_++;
            ++tableDepth_;
            return false;
        }
        if (isTable(tag, "table-row") && !editing()) return holdRow(tag, empty);
        if (tableDepth_ != 1 || !editing() || table_ != chosen) return false;
        if (isTable(tag, "table-column")) {
            declared_ += repeatOf(tag, "number-columns-repeated").value_or(1);
        } else if (!holeOpened_ &&
                   (isTable(tag, "table-row") || isTable(tag, "table-rows") ||
                    isTable(tag, "table-row-group") || isTable(tag, "table-header-rows"))) {
            // The columns are declared before the first row: room for the
            // results' columns goes there.
            prefix_ = std::string(prefixOf(name));
            openHole({});
        }
        if (isTable(tag, "table-row")) return holdRow(tag, empty);
        return false;
    }

    void closed(std::string_view tag) {
        if (ods() && isTable(tag, "table")) --tableDepth_;
    }

    bool holdRow(std::string_view tag, bool empty) {
        if (!rowsHeld()) return false;
        row_.clear();
        row_.add(empty ? MarkupKind::EmptyTag : MarkupKind::StartTag, tag);
        if (empty) {
            rowEnded();
        } else {
            inRow_ = true;
            rowDepth_ = 1;
            rowChildren_ = 0;
        }
        return true;
    }

    std::optional<std::size_t> repeatOf(std::string_view tag, std::string_view local) const {
        for (const RawAttribute& attribute : rawAttributes(tag)) {
            if (scope_.names(attribute.name, tableNs, local, false))
                return repeatCount(attribute.value, sheetColumnLimit * 16);
        }
        return std::nullopt;
    }

    void mergedRange(std::string_view tag) {
        for (const RawAttribute& attribute : rawAttributes(tag)) {
            if (attribute.name != "ref") continue;
            if (const auto range = rangeEnd(attribute.value)) use(0, range->second.column + 1);
        }
    }

    void use(std::size_t table, std::size_t reach) {
        if (used_.size() <= table) used_.resize(table + 1);
        used_[table] = std::max(used_[table], reach);
    }

    // What a child of the row is, as a cell: its column, and how far it reaches.
    CellSpan cellOf(const RowChild& child, std::size_t next) const {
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
        const NamespaceScope& names = own.empty() ? scope_ : own;
        if (!ods()) {
            if (localOf(name) != "c") return span;
            span.cell = true;
            span.column = next;
            for (const RawAttribute& attribute : attributes) {
                if (attribute.name == "r") {
                    if (const auto place = parseReference(expandedValue(attribute.value)))
                        span.column = place->column;
                } else if (attribute.name == "s") {
                    span.style = attribute.whole;
                }
            }
            if (child.hasElements) span.reach = span.column + 1;
            return span;
        }
        const bool covered = names.names(name, tableNs, "covered-table-cell");
        if (!covered && !names.names(name, tableNs, "table-cell")) return span;
        span.cell = true;
        span.column = next;
        bool used = covered || child.hasElements;
        std::size_t spanned = 1;
        for (const RawAttribute& attribute : attributes) {
            const std::string_view local = localOf(attribute.name);
            if (names.names(attribute.name, tableNs, "number-columns-repeated", false)) {
                span.repeat = repeatCount(attribute.value, sheetColumnLimit * 16).value_or(1);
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
        if (used) span.reach = span.column + std::max(span.repeat, spanned);
        return span;
    }

    void rowEnded() {
        inRow_ = false;
        if (!editing()) {
            std::size_t next = 0;
            for (const RowChild& child : childrenOf(row_)) {
                const CellSpan span = cellOf(child, next);
                if (!span.cell) continue;
                use(ods() ? table_ : 0, span.reach);
                next = span.column + span.repeat;
            }
            return;
        }
        if (edits.empty()) {
            unmatched_ = true;
            emit(row_.bytes);
            return;
        }
        const RowEdit edit = std::move(edits.front());
        edits.pop_front();
        if (edit.copies.empty()) {
            emit(row_.bytes);
            return;
        }
        std::string out;
        for (const RowCopy& copy : edit.copies) writeRow(out, copy, edit.copies.size() > 1);
        emit(out);
    }

    // The row with the cells of one copy put into it.
    void writeRow(std::string& out, const RowCopy& copy, bool oneOfMany) {
        const std::vector<RowChild> children = childrenOf(row_);
        std::vector<CellSpan> spans;
        std::string_view headerStyle;
        std::size_t next = 0;
        for (const RowChild& child : children) {
            spans.push_back(cellOf(child, next));
            if (!spans.back().cell) continue;
            if (spans.back().reach > 0) headerStyle = spans.back().style;
            next = spans.back().column + spans.back().repeat;
        }
        const std::string_view start = row_.token(0);
        const std::string_view name = tagName(start);
        const std::string prefix = prefixOf(name).empty() ? "" : std::string(prefixOf(name)) + ":";
        out += rowStart(start, copy, oneOfMany);
        std::size_t put = 0;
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
            while (put < copy.cells.size() && copy.cells[put].column < end) {
                const CellPut& cell = copy.cells[put++];
                // Nothing to take away from a cell that holds nothing.
                if (cell.cell.kind == CellKind::Empty && span.reach == 0) continue;
                repeated(out, child, span, cell.column - from);
                std::size_t inPlace = cell.column;
                writeCell(out, prefix, copy, cell, headerStyle, inPlace, true);
                from = cell.column + 1;
            }
            repeated(out, child, span, end - from);
            if (i == lastCell) putBefore(sheetColumnLimit * 16);
        }
        putBefore(sheetColumnLimit * 16);
        if (row_.tokens.size() == 1) {
            out += "</" + std::string(name) + ">";
        } else {
            out += row_.token(row_.tokens.size() - 1);
        }
    }

    std::string rowStart(std::string_view tag, const RowCopy& copy, bool oneOfMany) const {
        std::string start(tag);
        if (start.ends_with("/>")) start.replace(start.size() - 2, 2, ">");
        if (ods()) {
            if (!oneOfMany) return start;
            for (const RawAttribute& attribute : rawAttributes(start)) {
                if (scope_.names(attribute.name, tableNs, "number-rows-repeated", false))
                    return withAttribute(start, std::string(attribute.name), std::nullopt);
            }
            return start;
        }
        // The columns an .xlsx row says it spans take the results in.
        std::size_t last = 0;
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
    void repeated(std::string& out, const RowChild& child, const CellSpan& span,
                  std::size_t columns) const {
        if (columns == 0) return;
        if (columns == span.repeat) {
            out += row_.span(child.first, child.last);
            return;
        }
        // Only a cell that says how often it repeats is ever split.
        out += withAttribute(
            row_.token(child.first), span.repeatName,
            columns == 1 ? std::nullopt : std::optional<std::string_view>(std::to_string(columns)));
        if (child.last > child.first) out += row_.span(child.first + 1, child.last);
    }

    // A put cell; at in an .ods row says where the row's cells have come to,
    // so that the gap before it is filled with empty cells.
    void writeCell(std::string& out, const std::string& prefix, const RowCopy& copy,
                   const CellPut& put, std::string_view headerStyle, std::size_t& at,
                   bool inPlace = false) const {
        const std::string_view style = put.headerStyle ? headerStyle : std::string_view();
        if (!ods()) {
            if (put.cell.kind == CellKind::Empty) return;
            out += "<" + prefix + "c r=\"" + columnLetters(put.column) +
                   std::to_string(copy.number) + "\"";
            if (!style.empty()) out += " " + std::string(style);
            if (put.cell.kind == CellKind::Number) {
                out += "><" + prefix + "v>";
                appendXmlText(out, put.cell.value, false);
                out += "</" + prefix + "v></" + prefix + "c>";
            } else {
                out +=
                    " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t xml:space=\"preserve\">";
                appendXmlText(out, put.cell.value, false);
                out += "</" + prefix + "t></" + prefix + "is></" + prefix + "c>";
            }
            return;
        }
        const std::string cell = prefix + "table-cell";
        if (put.cell.kind == CellKind::Empty) {
            // In place of a cell, an empty one keeps the cells after it where they were.
            if (inPlace) out += "<" + cell + "/>";
            return;
        }
        if (!inPlace && put.column > at) {
            out += "<" + cell;
            if (put.column - at > 1) {
                const std::string table = qualified(out, tableNs, "table", true);
                out += " " + table + "number-columns-repeated=\"" +
                       std::to_string(put.column - at) + "\"";
            }
            out += "/>";
        }
        at = put.column + 1;
        out += "<" + cell;
        if (!style.empty()) out += " " + std::string(style);
        const std::string office = qualified(out, officeNs, "office", true);
        if (put.cell.kind == CellKind::Number) {
            out += " " + office + "value-type=\"float\" " + office + "value=\"";
            appendXmlText(out, put.cell.value, true);
            out += "\"/>";
            return;
        }
        const std::string text = qualified(out, textNs, "text", false);
        out += " " + office + "value-type=\"string\">";
        paragraphs(out, text, put.cell.value);
        out += "</" + cell + ">";
    }

    // The prefix of a namespace, with its colon; declared in the tag being
    // written where the part has none for it (for an attribute, none but
    // the default namespace: attributes take no default).
    std::string qualified(std::string& tag, std::string_view uri, std::string_view usual,
                          bool attribute) const {
        if (const auto prefix = scope_.prefixFor(uri, attribute))
            return prefix->empty() ? std::string() : std::string(*prefix) + ":";
        tag += " xmlns:" + std::string(usual) + "=\"" + std::string(uri) + "\"";
        return std::string(usual) + ":";
    }

    // A text as paragraphs, its runs of spaces and its tabs as ODF writes them.
    static void paragraphs(std::string& out, const std::string& prefix, std::string_view text) {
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
                out.append("<").append(prefix).append("s ").append(prefix).append("c=\"");
                out.append(std::to_string(end - at)).append("\"/>");
                at = end;
            } else {
                const std::size_t end = text.find_first_of("\n\t ", at + 1);
                const std::size_t stop = end == std::string_view::npos ? text.size() : end;
                appendXmlText(out, text.substr(at, stop - at), false);
                at = stop;
            }
        }
        out += "</" + prefix + "p>";
    }

    // Output from a place that waits for the sheet's width (an .xlsx
    // dimension, an .ods table's columns) is held until the width is known.
    bool openHole(std::string tag) {
        holeOpened_ = true;
        hole_ = std::move(tag);
        holding_ = true;
        holeAt_ = held_.size();
        return true;
    }

    std::string holeFilled() const {
        if (!ods()) {
            if (width == 0) return hole_;
            for (const RawAttribute& attribute : rawAttributes(hole_)) {
                if (attribute.name != "ref") continue;
                const auto range = rangeEnd(attribute.value);
                if (!range || range->second.column + 1 >= width) return hole_;
                return withAttribute(hole_, "ref",
                                     range->first + ":" + columnLetters(width - 1) +
                                         std::to_string(range->second.row));
            }
            return hole_;
        }
        // A table that declares no columns (pandas writes them so) is read
        // its own way by LibreOffice: it is left without.
        if (width <= declared_ || declared_ == 0) return {};
        const std::string prefix = prefix_.empty() ? "" : prefix_ + ":";
        std::string columns = "<" + prefix + "table-column";
        if (width - declared_ > 1) {
            const std::string table = qualified(columns, tableNs, "table", true);
            columns += " " + table + "number-columns-repeated=\"" +
                       std::to_string(width - declared_) + "\"";
        }
        return columns + "/>";
    }

    void release() {
        if (!holding_) return;
        holding_ = false;
        std::string held = std::move(held_);
        held_.clear();
        emit(std::string_view(held).substr(0, holeAt_));
        emit(holeFilled());
        emit(std::string_view(held).substr(holeAt_));
    }

    void emit(std::string_view bytes) {
        if (!editing()) return;
        if (holding_ && width > 0) release();
        if (holding_) {
            held_ += bytes;
            return;
        }
        text_ += bytes;
        if (text_.size() >= (std::size_t(1) << 20)) flush();
    }

    void flush() {
        if (!editing() || text_.empty()) return;
        if (failure_.empty() && !out_->write(text_)) failure_ = out_->error();
        text_.clear();
    }

    WorkbookKind kind_;
    ByteSink* out_;  // none in the first pass
    MarkupSplitter splitter_;
    NamespaceScope scope_;
    int depth_ = 0;
    // .ods: how deep in tables, which of the part's tables, how many so far.
    int tableDepth_ = 0;
    std::size_t table_ = 0, tablesSeen_ = 0;
    std::vector<std::size_t> used_;  // by table: the columns it uses
    HeldRow row_;
    bool inRow_ = false;
    int rowDepth_ = 0;
    std::size_t rowChildren_ = 0;
    bool unmatched_ = false;
    std::size_t declared_ = 0;  // the chosen table's columns
    std::string prefix_;        // its table prefix
    bool holeOpened_ = false, holding_ = false;
    std::string hole_, held_;
    std::size_t holeAt_ = 0;
    std::string text_;  // written, gathered a stretch at a time
    std::string failure_;
    // The first pass's cuts, and what it keeps to make them.
    std::uint64_t offset_ = 0;
    std::vector<PartCut> cuts_;
    std::vector<std::string> open_;
    std::size_t openBytes_ = 0;
    bool spoilt_ = false;
};

SheetEditor::SheetEditor(WorkbookKind kind, ByteSink& out)
    : measure_(std::make_unique<Pass>(kind, nullptr)), edit_(std::make_unique<Pass>(kind, &out)) {}

SheetEditor::~SheetEditor() = default;

ByteSink& SheetEditor::measuring() {
    return *measure_;
}

void SheetEditor::chooseSheet(std::size_t index) {
    chosen_ = index;
}

std::size_t SheetEditor::usedColumns() const {
    return measure_->used(chosen_);
}

void SheetEditor::widen(std::size_t columns) {
    width_ = columns;
}

void SheetEditor::edit(RowEdit edit) {
    edits_.push_back(std::move(edit));
}

ByteSink& SheetEditor::editing() {
    measure_->finish();
    return editing_;
}

SheetEditor::Handover SheetEditor::handover(std::string_view bytes) {
    Handover handover{std::move(edits_), chosen_, width_, std::string(bytes)};
    edits_.clear();
    return handover;
}

bool SheetEditor::take(Handover handover) {
    return editNext(handover.edits, handover.chosen, handover.width, handover.bytes);
}

bool SheetEditor::editNext(std::vector<RowEdit>& edits, std::size_t chosen, std::size_t width,
                           std::string_view bytes) {
    for (RowEdit& edit : edits) edit_->edits.push_back(std::move(edit));
    edits.clear();
    edit_->chosen = chosen;
    edit_->width = width;
    return edit_->write(bytes);
}

const std::string& SheetEditor::takenError() const {
    return edit_->error();
}

bool SheetEditor::Editing::write(std::string_view bytes) {
    const bool taken = editor_.editNext(editor_.edits_, editor_.chosen_, editor_.width_, bytes);
    error_ = editor_.takenError();
    return taken;
}

bool SheetEditor::finish() {
    // The edits handed over after the last bytes: none, in a sheet read whole.
    for (RowEdit& edit : edits_) edit_->edits.push_back(std::move(edit));
    edits_.clear();
    return edit_->finish();
}

const std::vector<PartCut>& SheetEditor::cuts() const {
    return measure_->cuts();
}

const std::string& SheetEditor::failure() const {
    return edit_->failure().empty() ? edit_->error() : edit_->failure();
}

}  // namespace quorvel::batch
