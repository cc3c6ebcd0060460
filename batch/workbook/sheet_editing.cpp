// The sheet's part copied through, its rows given their result cells.

#include "sheet_editing.h"

#include <algorithm>
#include <cstdint>

#include "held_rows.h"
#include "markup_text.h"
#include "rows_on_jobs.h"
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

// Both passes: the part's markup walked, its rows held whole.
class SheetEditor::Pass : public ByteSink, public MarkupHandler {
   public:
    // With out, the second pass; its rows measured or written on the jobs, if any.
    Pass(WorkbookKind kind, ByteSink* out, std::unique_ptr<JobPool> jobs)
        : kind_(kind),
          out_(out),
          splitter_(*this),
          rows_(std::make_unique<RowsOnJobs>(kind, out, std::move(jobs))) {}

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
        finishRows();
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
            if (const auto range = rangeEnd(attribute.value))
                reachAtLeast(used_, 0, range->second.column + 1);
        }
    }

    void rowEnded() {
        inRow_ = false;
        if (!editing()) {
            rows_->measure(row_, ods() ? table_ : 0, scope_, depth_);
            return;
        }
        if (edits.empty()) {
            unmatched_ = true;
            emit(row_.bytes);
            return;
        }
        RowEdit edit = std::move(edits.front());
        edits.pop_front();
        if (edit.copies.empty()) {
            emit(row_.bytes);
            return;
        }
        // Rows with results before the header's width is known: none, but
        // held bytes keep their order all the same.
        if (holding_ && width > 0) release();
        if (holding_) {
            HeldRowCells(kind_, scope_, depth_, row_).write(held_, edit);
        } else if (!rows_->write(row_, std::move(edit), scope_, depth_) && failure_.empty()) {
            failure_ = rows_->error();
        }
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
            const std::string table = qualified(scope_, columns, tableNs, "table", true);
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
        if (!rows_->keep(bytes) && failure_.empty()) failure_ = rows_->error();
    }

    void finishRows() {
        if (!rows_) return;
        if (!rows_->finish() && failure_.empty()) failure_ = rows_->error();
        const std::vector<std::size_t>& reaches = rows_->reaches();
        for (std::size_t table = 0; table < reaches.size(); ++table)
            reachAtLeast(used_, table, reaches[table]);
        // The part measured, its jobs are let go.
        if (!editing()) rows_.reset();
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
    std::unique_ptr<RowsOnJobs> rows_;  // the rows held, and the second pass's bytes
    std::string failure_;
    // The first pass's cuts, and what it keeps to make them.
    std::uint64_t offset_ = 0;
    std::vector<PartCut> cuts_;
    std::vector<std::string> open_;
    std::size_t openBytes_ = 0;
    bool spoilt_ = false;
};

SheetEditor::SheetEditor(WorkbookKind kind, ByteSink& out, std::unique_ptr<JobPool> measuring,
                         std::unique_ptr<JobPool> writing)
    : measure_(std::make_unique<Pass>(kind, nullptr, std::move(measuring))),
      edit_(std::make_unique<Pass>(kind, &out, std::move(writing))) {}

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
