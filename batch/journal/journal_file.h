#pragma once

// What reading and appending to a journal share: the file's bytes, and the
// scorer run over them as quorvel-score runs over a table.

#include <string>
#include <string_view>

#include "error_output.h"
#include "score_options.h"

namespace quorvel::batch {

// The most a journal may hold: it is read whole.
inline constexpr std::size_t journalSizeLimit = std::size_t(256) << 20;

// Reads the whole journal; false, with problem set, when it cannot.
bool readJournalFile(const std::string& path, std::string& bytes, std::string& problem);

// The scorer's options for a journal: the code and day columns named, as
// the journal names them, and wanted.
ScoreOptions journalOptions();

// Scores the journal's bytes into nothing, for what the options' sheets and
// report are handed; the scorer's status.
int scoreJournal(std::string_view bytes, const std::string& name, const ScoreOptions& options,
                 ErrorOutput& err);

// The scorer's lines, kept: the first is the journal's problem.
class CaughtLines : public ErrorOutput {
   public:
    void write(std::string_view text) override { text_.append(text); }
    std::string first() const { return text_.substr(0, text_.find('\n')); }

   private:
    std::string text_;
};

}  // namespace quorvel::batch
