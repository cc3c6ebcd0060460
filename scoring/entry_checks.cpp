#include "entry_checks.h"

#include <algorithm>
#include <optional>

#include "number_text.h"

namespace quorvel {
namespace {

double& field(FactorScores& scores, EntryBox box) {
    return scores.*entryFields[static_cast<std::size_t>(box)];
}

const std::string& textOf(const EntryTexts& texts, EntryBox box) {
    return texts[static_cast<std::size_t>(box)];
}

}  // namespace

std::string notANumberMessage(EntryBox box) {
    return notANumberMessage(box == EntryBox::Age ? "Возраст" : entryBoxName(box));
}

std::string notANumberMessage(std::string_view fieldName) {
    return "Значение в поле \"" + std::string(fieldName) +
           "\" не является числом, проверьте и исправьте";
}

EntryCheckResult checkEntries(const EntryTexts& texts, std::string_view decimalMark) {
    // Only a text with no character at all is empty; a space is not.
    if (std::any_of(texts.begin(), texts.end(),
                    [](const std::string& text) { return text.empty(); })) {
        return EntryError{std::string(emptyEntryMessage), EntryBox::Age};
    }

    FactorScores scores;
    const std::optional<double> age = parseDecimal(textOf(texts, EntryBox::Age), decimalMark);
    if (!age) return EntryError{notANumberMessage(EntryBox::Age), EntryBox::Age};
    if (*age < 16 || *age > 50) return EntryError{std::string(ageRangeMessage), EntryBox::Age};
    scores.Age = *age;

    // Every factor is converted before any is range-checked: a text that is
    // not a number is named, while the range rule names no factor.
    for (const EntryBox box : factorBoxes) {
        const std::optional<double> value = parseDecimal(textOf(texts, box), decimalMark);
        if (!value) return EntryError{notANumberMessage(box), box};
        field(scores, box) = *value;
    }
    const bool allInRange =
        std::all_of(factorBoxes.begin(), factorBoxes.end(), [&scores](EntryBox box) {
            const double value = field(scores, box);
            return value >= 1 && value <= 10;
        });
    if (!allInRange) return EntryError{std::string(factorRangeMessage), EntryBox::A};
    return scores;
}

}  // namespace quorvel
