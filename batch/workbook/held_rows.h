#pragma once

// A sheet's row element held whole: the cells it holds read, and the row
// written again with the cells of an edit put into it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet_editing.h"
#include "workbook_cells.h"
#include "workbook_reading.h"
#include "xml_markup.h"

namespace quorvel::batch {

// A piece of a held row's markup: its kind, and where in the row's bytes it stands.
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

// One cell of a row as the editor needs it.
struct CellSpan {
    bool cell = false;
    std::size_t column = 0, repeat = 1;
    std::size_t reach = 0;   // the column after the last it uses; 0: it uses none
    std::string_view style;  // its style attribute, whole
    std::string_view repeatName;
};

// The row's children between its start and end tags, in order.
std::vector<RowChild> childrenOf(const HeldRow& row);

// A count in an attribute as it stands (a repeat): from 1 to limit, else nothing.
std::optional<std::size_t> repeatCount(std::string_view raw, std::size_t limit);

// Raises what reaches (by table, from 0) says of a table to at least reach.
void reachAtLeast(std::vector<std::size_t>& reaches, std::size_t table, std::size_t reach);

// A range reference split where its last cell begins: "A1:R50" as "A1" and
// R50; a lone cell as itself and itself. Nothing for a reference that is none.
std::optional<std::pair<std::string, CellReference>> rangeEnd(std::string_view raw);

// The prefix of a namespace, with its colon; declared in the tag being
// written where the part has none for it (for an attribute, none but the
// default namespace: attributes take no default).
std::string qualified(const NamespaceScope& scope, std::string& tag, std::string_view uri,
                      std::string_view usual, bool attribute);

// A held row read and written: it reads nothing but the row and the
// namespaces in scope, so that rows may be written apart from the pass
// that holds them.
class HeldRowCells {
   public:
    // depth: the row's, from the part's root.
    HeldRowCells(WorkbookKind kind, const NamespaceScope& scope, int depth, const HeldRow& row)
        : kind_(kind), scope_(scope), depth_(depth), row_(row) {}

    // The column after the last that the row's cells use; 0 for none.
    std::size_t reach() const;
    // The row as the edit has it: a copy for each row it stands for.
    void write(std::string& out, const RowEdit& edit) const;

   private:
    bool ods() const { return kind_ == WorkbookKind::Ods; }
    CellSpan cellOf(const RowChild& child, std::size_t next) const;
    void writeRow(std::string& out, const RowCopy& copy, bool oneOfMany) const;
    std::string rowStart(std::string_view tag, const RowCopy& copy, bool oneOfMany) const;
    void repeated(std::string& out, const RowChild& child, const CellSpan& span,
                  std::size_t columns) const;
    void writeCell(std::string& out, const std::string& prefix, const RowCopy& copy,
                   const CellPut& put, std::string_view headerStyle, std::size_t& at,
                   bool inPlace = false) const;
    std::string qualified(std::string& tag, std::string_view uri, std::string_view usual,
                          bool attribute) const {
        return batch::qualified(scope_, tag, uri, usual, attribute);
    }
    static void paragraphs(std::string& out, const std::string& prefix, std::string_view text);

    WorkbookKind kind_;
    const NamespaceScope& scope_;
    int depth_;
    const HeldRow& row_;
};

}  // namespace quorvel::batch
