// Seventeen arbitrary texts and a decimal mark through the entry checks,
// compared with a plain reading of the rules: an accepted record holds
// exactly the numbers the texts say, in range; a refused one names the
// first failed check.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "entry_checks.h"
#include "fuzz_check.h"

namespace {

using namespace quorvel;

// The rule, read slowly: blanks around, a sign, digits and one mark.
std::optional<double> referenceNumber(const std::string& text, const std::string& mark) {
    // A text of blanks alone is not empty, so it passes the first rule and is refused here as not
    // a number.
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    const std::size_t end = text.find_last_not_of(" \t") + 1;
    std::string plain;
    std::size_t i = begin;
    // One sign at most is taken; a second one, as in "+-5", matches no branch of the loop and
    // refuses the text.
    if (text[i] == '+' || text[i] == '-') plain += text[i++];
    bool digit = false, marked = false;
    while (i < end) {
        if (text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            digit = true;
        } else if (!marked && !mark.empty() && text.compare(i, mark.size(), mark) == 0) {
            // Whatever bytes the mark has, the copy gets a single '.': "-3,5" with the mark ","
            // becomes "-3.5". Both kinds of mark set the same flag, so "1,2.3" is refused.
            plain += '.';
            i += mark.size();
            marked = true;
        } else if (!marked && text[i] == '.') {
            plain += '.';
            ++i;
            marked = true;
        } else {
            return std::nullopt;
        }
    }
    // "5." and ".5" have a digit and pass; a lone sign or mark does not.
    if (!digit) return std::nullopt;
    return std::strtod(plain.c_str(), nullptr);  // the C locale: '.' marks decimals
}

EntryCheckResult reference(const EntryTexts& texts, const std::string& mark) {
    for (std::size_t i = 0; i < entryBoxCount; ++i) {
        if (texts[i].empty()) {
            return EntryError{std::string(emptyEntryMessage), EntryBox::Age, EntryRule::Empty,
                              static_cast<EntryBox>(i)};
        }
    }
    const auto age = referenceNumber(texts[0], mark);
    if (!age) {
        return EntryError{notANumberMessage(EntryBox::Age), EntryBox::Age, EntryRule::NotANumber,
                          EntryBox::Age};
    }
    if (!(*age >= 16 && *age <= 50)) {
        return EntryError{std::string(ageRangeMessage), EntryBox::Age, EntryRule::AgeRange,
                          EntryBox::Age};
    }
    // The first factor out of range is only remembered while the loop goes on, because a later
    // text that is not a number takes precedence: A at "11" and B at "x" must report B as not a
    // number.
    std::optional<EntryBox> outside;
    for (std::size_t i = 1; i < entryBoxCount; ++i) {
        const auto box = static_cast<EntryBox>(i);
        const auto value = referenceNumber(texts[i], mark);
        if (!value) return EntryError{notANumberMessage(box), box, EntryRule::NotANumber, box};
        if (!outside && !(*value >= 1 && *value <= 10)) outside = box;
    }
    if (outside) {
        return EntryError{std::string(factorRangeMessage), EntryBox::A, EntryRule::FactorRange,
                          *outside};
    }
    return FactorScores{};  // the values are compared one by one below
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The mark is chosen from data[0], so at least one byte is needed.
    if (size == 0) return 0;
    // The first byte picks the locale's mark; the rest holds the seventeen
    // texts, one a line.
    const char* marks[] = {".", ",", "\u066b", ""};
    // The empty mark leaves '.' as the only one accepted.
    const std::string mark = marks[data[0] % 4];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    EntryTexts texts;
    std::size_t from = 0;
    for (std::size_t box = 0; box < entryBoxCount; ++box) {
        // The last box does not look for a newline: it takes all that is left, further newlines
        // included.
        const std::size_t newline = box + 1 < entryBoxCount ? rest.find('\n', from) : rest.npos;
        texts[box] = rest.substr(from, newline == rest.npos ? rest.npos : newline - from);
        // With too few lines, from stops at the end of rest, where substr still works and yields
        // an empty text, so the boxes left over test the rule for empty entries.
        from = newline == rest.npos ? rest.size() : newline + 1;
    }

    const EntryCheckResult result = checkEntries(texts, mark);
    const EntryCheckResult expected = reference(texts, mark);
    // The kinds are compared first, so the std::get on expected below cannot throw.
    FUZZ_CHECK(result.index() == expected.index());
    if (const auto* error = std::get_if<EntryError>(&result)) {
        FUZZ_CHECK(!error->message.empty());
        FUZZ_CHECK(static_cast<std::size_t>(error->focus) < entryBoxCount);
        // Equality covers the message, the focus, the rule and the entry at fault.
        FUZZ_CHECK(*error == std::get<EntryError>(expected));
        return 0;
    }
    const FactorScores& scores = std::get<FactorScores>(result);
    // Listed in EntryBox order, because values[i] is held against texts[i] below.
    const double values[] = {scores.Age, scores.A,  scores.B,  scores.C,  scores.E, scores.F,
                             scores.G,   scores.H,  scores.I,  scores.L,  scores.M, scores.N,
                             scores.O,   scores.Q1, scores.Q2, scores.Q3, scores.Q4};
    for (std::size_t i = 0; i < entryBoxCount; ++i) {
        FUZZ_CHECK(std::isfinite(values[i]));
        FUZZ_CHECK(i == 0 ? values[i] >= 16 && values[i] <= 50 : values[i] >= 1 && values[i] <= 10);
        // No tolerance is allowed: both readings must arrive at the same double. The dereference
        // is sound because reference() has already read each of these texts as a number.
        FUZZ_CHECK(values[i] == *referenceNumber(texts[i], mark));
    }
    return 0;
}
