/*
 * Checks the entry texts and converts them to numbers in one pass of ordered rules. The overload
 * that fills a caller's record does the work; the other two wrap it, one supplying a local record
 * and one turning owned strings into views first. Each failure returns at once with its message,
 * the box to focus and the entry at fault.
 */
#include "entry_checks.h"

#include <algorithm>
#include <utility>

#include "number_text.h"

namespace quorvel {
namespace {

double& field(FactorScores& scores, EntryBox box) {
    return scores.*entryFields[static_cast<std::size_t>(box)];
}

std::string_view textOf(const EntryViews& texts, EntryBox box) {
    return texts[static_cast<std::size_t>(box)];
}

}  // namespace

std::string notANumberMessage(EntryBox box) {
    // Both branches give a string_view, so this calls the overload below and not itself.
    return notANumberMessage(box == EntryBox::Age ? "Возраст" : entryBoxName(box));
}

std::string notANumberMessage(std::string_view fieldName) {
    return "Значение в поле \"" + std::string(fieldName) +
           "\" не является числом, проверьте и исправьте";
}

std::optional<EntryError> checkEntries(const EntryViews& texts, std::string_view decimalMark,
                                       FactorScores& scores) {
    // Only a text with no character at all is empty; a space is not.
    const auto empty = std::find_if(texts.begin(), texts.end(),
                                    [](std::string_view text) { return text.empty(); });
    if (empty != texts.end()) {
        // The offset from begin() is the box's own index, since the texts stand in EntryBox order.
        // The focus goes to Age whichever box is empty.
        return EntryError{std::string(emptyEntryMessage), EntryBox::Age, EntryRule::Empty,
                          static_cast<EntryBox>(empty - texts.begin())};
    }

    // The number goes straight into the record before its range is tested, so a refused entry can
    // leave the record partly overwritten.
    if (!readDecimal(textOf(texts, EntryBox::Age), decimalMark, scores.Age)) {
        return EntryError{notANumberMessage(EntryBox::Age), EntryBox::Age, EntryRule::NotANumber,
                          EntryBox::Age};
    }
    if (!ageRange.holds(scores.Age)) {
        return EntryError{std::string(ageRangeMessage), EntryBox::Age, EntryRule::AgeRange,
                          EntryBox::Age};
    }

    // Every factor is converted before any is range-checked: a text that is
    // not a number is named, while the range rule's message names no factor
    // (and the focus goes to A).
    for (const EntryBox box : factorBoxes) {
        if (!readDecimal(textOf(texts, box), decimalMark, field(scores, box)))
            return EntryError{notANumberMessage(box), box, EntryRule::NotANumber, box};
    }
    const auto outside =
        std::find_if(factorBoxes.begin(), factorBoxes.end(),
                     [&scores](EntryBox box) { return !factorRange.holds(field(scores, box)); });
    if (outside != factorBoxes.end()) {
        // The focus and the fault can differ: with C at 11 and the rest in range, the focus is A
        // while the last member names C.
        return EntryError{std::string(factorRangeMessage), EntryBox::A, EntryRule::FactorRange,
                          *outside};
    }
    return std::nullopt;
}

EntryCheckResult checkEntries(const EntryViews& texts, std::string_view decimalMark) {
    FactorScores scores;
    // The record is local, so one left half filled by a failure does not reach the caller.
    if (std::optional<EntryError> refused = checkEntries(texts, decimalMark, scores))
        return std::move(*refused);
    return scores;
}

EntryCheckResult checkEntries(const EntryTexts& texts, std::string_view decimalMark) {
    // The views point into texts, which outlives the call; an error carries its own message
    // string, so the result does not depend on them.
    EntryViews views;
    std::copy(texts.begin(), texts.end(), views.begin());
    return checkEntries(views, decimalMark);
}

}  // namespace quorvel
