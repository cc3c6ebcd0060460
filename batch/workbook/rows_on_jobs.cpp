// A pass's rows measured or written a stretch at a time on the jobs.

#include "rows_on_jobs.h"

#include <utility>

#include "out_of_memory.h"

namespace quorvel::batch {
namespace {

// A stretch is handed out once it holds this much, kept or held: a few
// hundred rows, far more work than handing them over.
constexpr std::size_t stretchSize = std::size_t(256) << 10;

}  // namespace

RowsOnJobs::RowsOnJobs(WorkbookKind kind, ByteSink* out, std::unique_ptr<JobPool> jobs)
    : kind_(kind), out_(out), stretches_(std::move(jobs)), filling_(&stretches_.next()) {}

bool RowsOnJobs::keep(std::string_view bytes) {
    if (ranOut_) memoryRanOutElsewhere();
    if (!error_.empty()) return false;
    filling_->kept += bytes;
    filling_->bytes += bytes.size();
    return filling_->bytes < stretchSize || handOut();
}

RowsOnJobs::Row& RowsOnJobs::add(HeldRow& row, const NamespaceScope& scope, int depth) {
    if (ranOut_) memoryRanOutElsewhere();
    // A stretch's rows share the namespaces in scope.
    if (filling_->used > 0 && filling_->scopeChanges != scope.changes()) handOut();
    Stretch& stretch = *filling_;
    if (stretch.used == 0) {
        stretch.scope = scope;
        stretch.scopeChanges = scope.changes();
    }
    if (stretch.used == stretch.rows.size()) stretch.rows.emplace_back();
    Row& into = stretch.rows[stretch.used++];
    into.at = stretch.kept.size();
    std::swap(into.held, row);
    into.depth = depth;
    stretch.bytes += into.held.bytes.size();
    return into;
}

bool RowsOnJobs::write(HeldRow& row, RowEdit edit, const NamespaceScope& scope, int depth) {
    if (!error_.empty()) return false;
    add(row, scope, depth).edit = std::move(edit);
    return error_.empty() && (filling_->bytes < stretchSize || handOut());
}

void RowsOnJobs::measure(HeldRow& row, std::size_t table, const NamespaceScope& scope, int depth) {
    add(row, scope, depth).table = table;
    if (filling_->bytes >= stretchSize) handOut();
}

void RowsOnJobs::work(Stretch& stretch, WorkbookKind kind, bool measuring) {
    stretch.reaches.clear();
    stretch.written.clear();
    std::size_t at = 0;
    for (std::size_t i = 0; i < stretch.used; ++i) {
        const Row& row = stretch.rows[i];
        const HeldRowCells cells(kind, stretch.scope, row.depth, row.held);
        if (measuring) {
            reachAtLeast(stretch.reaches, row.table, cells.reach());
            continue;
        }
        stretch.written.append(stretch.kept, at, row.at - at);
        cells.write(stretch.written, row.edit);
        at = row.at;
    }
    stretch.written.append(stretch.kept, at);
}

bool RowsOnJobs::handOut() {
    Stretch& stretch = *filling_;
    const WorkbookKind kind = kind_;
    const bool measuring = out_ == nullptr;
    stretches_.hand([&stretch, kind, measuring] {
        unlessOutOfMemory([&] { work(stretch, kind, measuring); }, [&] { stretch.ranOut = true; });
    });
    // The next stretch is never one still out, whatever became of the
    // oldest: where its memory ran out, that is told once the next is ready.
    if (stretches_.full()) takeOldest();
    Stretch& next = stretches_.next();
    next.kept.clear();
    next.used = next.bytes = 0;
    next.ranOut = false;
    filling_ = &next;
    if (ranOut_) memoryRanOutElsewhere();
    return error_.empty();
}

bool RowsOnJobs::takeOldest() {
    Stretch& stretch = stretches_.takeOldest();
    ranOut_ = ranOut_ || stretch.ranOut;
    if (ranOut_) return false;
    for (std::size_t table = 0; table < stretch.reaches.size(); ++table)
        reachAtLeast(reaches_, table, stretch.reaches[table]);
    if (!error_.empty() || !out_) return error_.empty();
    if (!stretch.written.empty() && !out_->write(stretch.written)) error_ = out_->error();
    return error_.empty();
}

bool RowsOnJobs::finish() {
    if (error_.empty() && filling_->bytes > 0) handOut();
    while (stretches_.any()) takeOldest();
    if (ranOut_) memoryRanOutElsewhere();
    return error_.empty();
}

}  // namespace quorvel::batch
