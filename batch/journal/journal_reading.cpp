/*
 * Reads a journal by running the scorer over its bytes and collecting the rows it hands out for
 * result sheets. fromBytes wraps the in-memory scoring in a callback for scored, which supplies
 * the options and a sink that fills the new Journal. codes and earlierThan then answer from those
 * rows without going back to the bytes.
 */
#include "journal_reading.h"

#include <algorithm>

#include "byte_stream.h"
#include "examination_history.h"
#include "journal_scoring.h"
#include "score_table.h"

namespace quorvel::batch {
namespace {

// The scored rows of the journal, as the scorer hands them to result sheets.
class Examinations : public SheetSink {
   public:
    explicit Examinations(std::vector<JournalExamination>& into) : into_(into) {}
    void add(const ScoredEntries& subject, std::string id, std::string examinedOn) override {
        into_.push_back({unescapedCode(id), std::move(examinedOn), subject});
    }

   private:
    std::vector<JournalExamination>& into_;
};

}  // namespace

bool readsAsFormula(std::string_view field) {
    if (field.empty()) return false;
    if (field[0] == '=' || field[0] == '+' || field[0] == '@') return true;
    // A minus before a digit starts a negative number, so "-5" is no formula, while "-" and "-A"
    // are.
    return field[0] == '-' && (field.size() == 1 || field[1] < '0' || field[1] > '9');
}

std::string unescapedCode(std::string_view field) {
    // So "'=A1" loses its apostrophe, but "'abc" keeps it, because "abc" is no formula.
    if (field.starts_with('\'') && readsAsFormula(field.substr(1))) field.remove_prefix(1);
    return std::string(field);
}

std::variant<Journal, std::string> Journal::fromBytes(std::string_view bytes,
                                                      const std::string& name) {
    return scored([&](const ScoreOptions& options, ErrorOutput& err) {
        return scoreJournal(bytes, name, options, err);
    });
}

std::variant<Journal, std::string> Journal::scored(const Scoring& run) {
    Journal journal;
    // The sink holds a reference to this vector, so the rows are already in the journal when run
    // returns.
    Examinations examinations(journal.examinations_);
    ScoreOptions options = journalOptions();
    options.sheets = &examinations;
    CaughtLines err;
    // Only a format error stops the reading; with any other status the journal is returned, even
    // if it has no rows.
    if (run(options, err) == exitFormatError) return err.first();
    return journal;
}

std::vector<std::string> Journal::codes() const {
    std::vector<std::string> codes;
    for (const JournalExamination& examination : examinations_) {
        if (!examination.code.empty() &&
            std::find(codes.begin(), codes.end(), examination.code) == codes.end())
            codes.push_back(examination.code);
    }
    return codes;
}

Journal::Earlier Journal::earlierThan(const std::string& code, const std::string& examinedOn,
                                      const ScoredEntries& now) const {
    std::vector<Examination> rows;
    std::vector<const ScoredEntries*> entries;
    for (const JournalExamination& examination : examinations_) {
        if (examination.code == code) {
            rows.push_back({examination.entries.scores.sex, examination.examinedOn});
            entries.push_back(&examination.entries);
        }
    }
    if (code.empty() || rows.empty()) return {};
    // This examination goes last, so size() - 1 names it and the earlier indices still match
    // entries. With two earlier rows it is index 2.
    rows.push_back({now.scores.sex, examinedOn});
    const ExaminationHistory history(std::move(rows));
    std::vector<sheet::EarlierExamination> earlier;
    for (const std::size_t then : history.before(history.size() - 1))
        earlier.push_back({history.dayText(then), *entries[then]});
    return {std::move(earlier), history.problem()};
}

}  // namespace quorvel::batch
