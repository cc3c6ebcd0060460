#pragma once

// The psychologist's journal: a table of examinations, a row each, in a file
// of their own (CSV, or a book), read as quorvel-score reads a table.

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error_output.h"
#include "result_sheet.h"
#include "score_options.h"
#include "scored_entries.h"

namespace quorvel::batch {

// The journal's own columns, besides the sex, the entries and the results.
inline constexpr std::string_view journalCodeColumn = "Шифр";
inline constexpr std::string_view journalDateColumn = "Дата обследования";
inline constexpr std::string_view journalFormColumn = "Форма";
inline constexpr std::string_view journalExaminerColumn = "Психолог";

// One examination: who, when, and the entries with what they give.
struct JournalExamination {
    std::string code;
    std::string examinedOn;  // as the journal writes it
    ScoredEntries entries;
};

// A text field that a spreadsheet would take for a formula (it begins with
// =, +, @, or - before anything but a digit) is kept in a CSV journal after
// an apostrophe, which spreadsheets read as "text follows"; reading strips it.
bool readsAsFormula(std::string_view field);
std::string unescapedCode(std::string_view field);

class Journal {
   public:
    // Reads a journal's bytes (name names it in messages); or quorvel-score's
    // message why it cannot (a header that does not map, no «Шифр» or «Дата
    // обследования» column, a file that is not a table). Rows the entry
    // checks refuse are passed over.
    static std::variant<Journal, std::string> fromBytes(std::string_view bytes,
                                                        const std::string& name);

    // The same through any scoring of the journal (a book's, say): run
    // scores it with the options it is given and returns the status.
    using Scoring = std::function<int(const ScoreOptions& options, ErrorOutput& err)>;
    static std::variant<Journal, std::string> scored(const Scoring& run);

    const std::vector<JournalExamination>& examinations() const { return examinations_; }
    // Every code, once, in the order of its first row.
    std::vector<std::string> codes() const;

    // A retest's earlier examinations: the code's rows of days before this
    // one's, oldest first; or why the code's history cannot be told.
    struct Earlier {
        std::vector<sheet::EarlierExamination> examinations;
        std::string problem;
    };
    Earlier earlierThan(const std::string& code, const std::string& examinedOn,
                        const ScoredEntries& now) const;

   private:
    std::vector<JournalExamination> examinations_;
};

}  // namespace quorvel::batch
