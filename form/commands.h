#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "entry_checks.h"
#include "factor_scores.h"
#include "scored_entries.h"

namespace quorvel::form {

// A refused "Ввод": the message to show, then the entry box (its EntryBox
// name) that takes the focus.
struct EntryMessage {
    std::string message;
    std::string_view focus;
};

// A scored "Ввод": the seven result boxes it writes, by their subjects (the
// six scales of the chosen sex, then verdictSubject), with their new texts.
// The other sex's boxes keep what they show.
using ResultTexts = std::array<std::pair<std::string_view, std::string>, 7>;

// A scored "Ввод": the texts it writes, and what its result sheet shows.
struct Scored {
    ResultTexts results;
    ScoredEntries sheet;
};

using EnterOutcome = std::variant<EntryMessage, Scored>;

// What "Ввод" does with the seventeen entry texts (in EntryBox order), the
// selected sex and the decimal mark of the user's locale.
EnterOutcome enterOutcome(const EntryTexts& texts, Sex sex, std::string_view decimalMark);

}  // namespace quorvel::form
