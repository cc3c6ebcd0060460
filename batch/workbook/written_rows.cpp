// The edited part's rows written a stretch at a time on the jobs.

#include "written_rows.h"

#include "out_of_memory.h"

namespace quorvel::batch {
namespace {

// A stretch is handed out once it holds this much, kept or to write: a few
// hundred rows, far more work than handing them over.
constexpr std::size_t stretchSize = std::size_t(256) << 10;

}  // namespace

WrittenRows::WrittenRows(WorkbookKind kind, ByteSink& out, std::unique_ptr<JobPool> jobs)
    : kind_(kind), out_(out), stretches_(std::move(jobs)), filling_(&stretches_.next()) {}

bool WrittenRows::keep(std::string_view bytes) {
    if (!error_.empty()) return false;
    filling_->kept += bytes;
    filling_->bytes += bytes.size();
    return filling_->bytes < stretchSize || handOut();
}

bool WrittenRows::write(HeldRow& row, RowEdit edit, const NamespaceScope& scope, int depth) {
    if (!error_.empty()) return false;
    // A stretch's rows share the namespaces in scope.
    if (filling_->used > 0 && filling_->scopeChanges != scope.changes() && !handOut()) return false;
    Stretch& stretch = *filling_;
    if (stretch.used == 0) {
        stretch.scope = scope;
        stretch.scopeChanges = scope.changes();
    }
    if (stretch.used == stretch.rows.size()) stretch.rows.emplace_back();
    Row& into = stretch.rows[stretch.used++];
    into.at = stretch.kept.size();
    std::swap(into.held, row);
    into.edit = std::move(edit);
    into.depth = depth;
    stretch.bytes += into.held.bytes.size();
    return stretch.bytes < stretchSize || handOut();
}

bool WrittenRows::handOut() {
    Stretch& stretch = *filling_;
    const WorkbookKind kind = kind_;
    stretches_.hand([&stretch, kind] {
        unlessOutOfMemory(
            [&] {
                stretch.written.clear();
                std::size_t at = 0;
                for (std::size_t i = 0; i < stretch.used; ++i) {
                    const Row& row = stretch.rows[i];
                    stretch.written.append(stretch.kept, at, row.at - at);
                    HeldRowCells(kind, stretch.scope, row.depth, row.held)
                        .write(stretch.written, row.edit);
                    at = row.at;
                }
                stretch.written.append(stretch.kept, at);
            },
            [&] { stretch.ranOut = true; });
    });
    // The next stretch is never one still out, whatever became of the oldest.
    if (stretches_.full()) takeOldest();
    Stretch& next = stretches_.next();
    next.kept.clear();
    next.used = next.bytes = 0;
    next.ranOut = false;
    filling_ = &next;
    return error_.empty();
}

bool WrittenRows::takeOldest() {
    Stretch& stretch = stretches_.takeOldest();
    if (stretch.ranOut) memoryRanOutElsewhere();
    if (!error_.empty()) return false;
    if (!stretch.written.empty() && !out_.write(stretch.written)) error_ = out_.error();
    return error_.empty();
}

bool WrittenRows::finish() {
    if (error_.empty() && filling_->bytes > 0) handOut();
    while (stretches_.any()) takeOldest();
    return error_.empty();
}

}  // namespace quorvel::batch
