#pragma once

// The edited part on its way out: its rows written on the jobs, in order.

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

// Gathers the part's bytes kept as they stand and the rows to write with
// their edits a stretch at a time; writes each stretch's rows on the jobs
// (or at once, without them) and the stretches to out in the part's order.
class WrittenRows {
   public:
    WrittenRows(WorkbookKind kind, ByteSink& out, std::unique_ptr<JobPool> jobs);

    // False once out has failed (error() says why).
    bool keep(std::string_view bytes);
    // The row, written with the edit's cells, in the namespaces in scope at
    // its depth; the row's room is swapped for a spare one.
    bool write(HeldRow& row, RowEdit edit, const NamespaceScope& scope, int depth);
    // All gathered written to out.
    bool finish();
    const std::string& error() const { return error_; }

   private:
    struct Row {
        std::size_t at;  // where in the kept bytes it goes
        HeldRow held;
        RowEdit edit;
        int depth;
    };
    struct Stretch {
        std::string kept;
        std::vector<Row> rows;  // the first `used` of them
        std::size_t used = 0, bytes = 0;
        NamespaceScope scope;
        std::size_t scopeChanges = 0;
        std::string written;
        bool ranOut = false;
    };
    bool handOut();
    bool takeOldest();

    WorkbookKind kind_;
    ByteSink& out_;
    std::string error_;
    PiecesInFlight<Stretch> stretches_;
    Stretch* filling_;
};

}  // namespace quorvel::batch
