/*
 * Checks the entry texts first and scores only those that pass: a refusal returns at once with its
 * message and the box to focus, so no result text is built from refused entries.
 */
#include "commands.h"

#include "control_table.h"
#include "person_scores.h"

namespace quorvel::form {

EnterOutcome enterOutcome(const EntryTexts& texts, Sex sex, std::string_view decimalMark) {
    const EntryCheckResult checked = checkEntries(texts, decimalMark);
    if (const auto* error = std::get_if<EntryError>(&checked)) {
        return EntryMessage{error->message, entryBoxName(error->focus)};
    }
    const FactorScores& values = std::get<FactorScores>(checked);
    const PersonScores person = scorePerson(sex, values);
    ResultTexts results;
    for (std::size_t i = 0; i < person.shown.size(); ++i) {
        results[i] = {(*person.scales)[i].id, person.shown[i]};
    }
    // The scales fill the array from the front, and the verdict takes its last place.
    results.back() = {verdictSubject, std::string(person.psychological.verdict)};
    return Scored{results, {texts, values, person}};
}

}  // namespace quorvel::form
