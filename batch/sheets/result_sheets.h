#pragma once

// The scored rows of a run drawn as result sheets, a retest's sheet with the
// person's earlier examinations.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "error_output.h"
#include "result_sheet.h"
#include "score_options.h"
#include "sheet_file.h"

namespace quorvel::batch {

// Draws each scored row's sheet, made on madeOn (dd.mm.yyyy), into a sheet
// file. With history, the sheets wait for the whole table: a row whose code
// has rows of earlier days gets them on its sheet (oldest first), and the
// sheets are drawn in table order by finish().
class ResultSheets : public SheetSink {
   public:
    ResultSheets(SheetFile& file, std::string madeOn, bool history);

    void add(const ScoredEntries& subject, std::string id, std::string examinedOn) override;

    // Draws the sheets that waited. A code whose history cannot be told (rows
    // of both sexes, a day that does not read) is named in a warning on err,
    // where its sheets come without it.
    void finish(ErrorOutput& err, std::string_view tableName);

   private:
    // A row waiting for the table's end, kept small (a third of the scored
    // person it is made again from): the typed entries one after another
    // and where each ends, the numbers and the sex, the code and the day.
    struct Held {
        std::string typed;
        std::array<std::uint32_t, entryBoxCount> typedEnds;
        FactorScores values;
        Sex sex;
        std::string id;
        std::string examinedOn;
    };
    static ScoredEntries subjectOf(const Held& row);
    void draw(const ScoredEntries& subject, const std::string& id, const std::string& examinedOn,
              std::vector<sheet::EarlierExamination> earlier = {});

    SheetFile& file_;
    std::string madeOn_;
    bool history_;
    // A deque: the rows never move, and it grows without a copy of them all.
    std::deque<Held> held_;
};

}  // namespace quorvel::batch
