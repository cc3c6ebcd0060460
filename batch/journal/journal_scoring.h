#pragma once

// What reading a journal and adding to it share: the scorer run over its
// bytes as quorvel-score runs over a table.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error_output.h"
#include "score_options.h"

namespace quorvel::batch {

// The journal's one line: its name, what went wrong, what became of it.
std::string journalLine(const std::string& name, std::string_view problem,
                        std::string_view outcome = {});

// The scorer's options for a journal: the code and day columns named, as
// the journal names them, and wanted.
ScoreOptions journalOptions();

// Scores the journal's bytes into nothing, for what the options' sheets and
// report are handed; the scorer's status.
int scoreJournal(std::string_view bytes, const std::string& name, const ScoreOptions& options,
                 ErrorOutput& err);

// The journal's form, as the scorer found it: a text table's or a book's.
class FormCaught : public RowReport {
   public:
    void rows(std::size_t, const std::vector<std::pair<std::size_t, std::string>>&) override {}
    void textTable(const TextTableForm& form) override { text_ = form; }
    void bookTable(const BookTableForm& form) override { book_ = form; }
    const std::optional<TextTableForm>& text() const { return text_; }
    const std::optional<BookTableForm>& book() const { return book_; }

   private:
    std::optional<TextTableForm> text_;
    std::optional<BookTableForm> book_;
};

// The scorer's lines, kept: the first is the journal's problem.
class CaughtLines : public ErrorOutput {
   public:
    void write(std::string_view text) override { text_.append(text); }
    std::string first() const { return text_.substr(0, text_.find('\n')); }

   private:
    std::string text_;
};

}  // namespace quorvel::batch
