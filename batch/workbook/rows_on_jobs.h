#pragma once

// The rows a pass over the sheet's part holds, handed to the jobs.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "held_rows.h"
#include "job_pool.h"
#include "pieces_in_flight.h"
#include "sheet_editing.h"
#include "xml_markup.h"

namespace quorvel::batch {

// Gathers a pass's rows a stretch at a time and hands each stretch to the
// jobs (or does its work at once, without them). The first pass's rows are
// measured: how far each table's cells reach. The second's are written
// with their edits, between the part's bytes kept as they stand, and the
// stretches go to out in the part's order.
class RowsOnJobs {
   public:
    // Without out, the rows are measured.
    RowsOnJobs(WorkbookKind kind, ByteSink* out, std::unique_ptr<JobPool> jobs);

    // False once out has failed (error() says why).
    bool keep(std::string_view bytes);
    // The row, written with the edit's cells (or measured, as a row of that
    // table), in the namespaces in scope at its depth; the row's room is
    // swapped for a spare one.
    bool write(HeldRow& row, RowEdit edit, const NamespaceScope& scope, int depth);
    void measure(HeldRow& row, std::size_t table, const NamespaceScope& scope, int depth);
    // All gathered measured, or written to out.
    bool finish();
    const std::string& error() const { return error_; }
    // Once finished: by table, the column after the last its rows' cells use.
    const std::vector<std::size_t>& reaches() const { return reaches_; }

   private:
    struct Row {
        std::size_t at;  // where in the kept bytes it goes
        HeldRow held;
        RowEdit edit;
        std::size_t table;
        int depth;
    };
    struct Stretch {
        std::string kept;
        std::vector<Row> rows;  // the first `used` of them
        std::size_t used = 0, bytes = 0;
        NamespaceScope scope;
        std::size_t scopeChanges = 0;
        std::string written;
        std::vector<std::size_t> reaches;
        bool ranOut = false;
    };
    Row& add(HeldRow& row, const NamespaceScope& scope, int depth);
    static void work(Stretch& stretch, WorkbookKind kind, bool measuring);
    bool handOut();
    bool takeOldest();

    WorkbookKind kind_;
    ByteSink* out_;
    std::string error_;
    std::vector<std::size_t> reaches_;
    bool ranOut_ = false;  // a stretch's memory ran out: told to every later call
    PiecesInFlight<Stretch> stretches_;
    Stretch* filling_;
};

}  // namespace quorvel::batch
