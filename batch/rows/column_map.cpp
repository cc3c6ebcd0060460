// The required columns found by name, and the sexes' spellings read.

#include "column_map.h"

#include <algorithm>
#include <utility>

#include "text_case.h"

namespace quorvel::batch {
namespace {

// Slots 0..16 are the entry boxes, slot 17 the sex.
constexpr std::size_t sexSlot = entryBoxCount;

std::string columnName(std::size_t slot) {
    if (slot == sexSlot) return "sex";
    if (slot == 0) return "age";
    return std::string(entryBoxNames[slot]);
}

// What a Russian table calls the column, where it has a name of its own.
std::string_view russianName(std::size_t slot) {
    if (slot == sexSlot) return "Пол";
    if (slot == 0) return "Возраст";
    return {};
}

// A factor's letter typed on a Russian keyboard: the Cyrillic letters that
// look like Latin ones, folded, made Latin.
std::string latinLookalikes(std::string folded) {
    // The letters are listed in lower case only, so the text must be folded before it gets here.
    static constexpr std::pair<std::string_view, char> lookalikes[] = {
        {"а", 'a'}, {"в", 'b'}, {"с", 'c'}, {"е", 'e'}, {"н", 'h'}, {"м", 'm'}, {"о", 'o'}};
    for (const auto& [cyrillic, latin] : lookalikes) {
        // The replacement is Latin and never matches the Cyrillic letter again, so each pass
        // leaves one occurrence fewer and the loop ends.
        for (auto at = folded.find(cyrillic); at != std::string::npos; at = folded.find(cyrillic))
            folded.replace(at, cyrillic.size(), 1, latin);
    }
    return folded;
}

// Whether a header cell names the column of that slot.
bool names(std::string_view cell, std::size_t slot) {
    const std::string folded = foldForMatching(cell);
    if (slot == sexSlot) return folded == "sex" || folded == "пол";
    if (slot == 0) return folded == "age" || folded == "возраст";
    // The swap is made for factor names alone, and only on the header's side: a cell holding
    // Cyrillic Н turns into Latin h and equals the folded name H.
    return latinLookalikes(folded) == foldForMatching(entryBoxNames[slot]);
}

// The columns of each slot that a header has.
std::array<std::vector<std::size_t>, entryBoxCount + 1> findColumns(
    const std::vector<std::string>& header) {
    // Every matching column is kept, not just the first, so that mapColumns can tell an absent
    // name from a repeated one.
    std::array<std::vector<std::size_t>, entryBoxCount + 1> found;
    for (std::size_t column = 0; column < header.size(); ++column) {
        for (std::size_t slot = 0; slot < found.size(); ++slot) {
            if (names(header[column], slot)) found[slot].push_back(column);
        }
    }
    return found;
}

}  // namespace

std::variant<ColumnMap, std::string> mapColumns(const std::vector<std::string>& header) {
    const auto found = findColumns(header);
    std::string missing, repeated;
    for (std::size_t slot = 0; slot < found.size(); ++slot) {
        // Exactly one column is the good case; none and several go to separate lists.
        if (found[slot].size() == 1) continue;
        std::string& list = found[slot].empty() ? missing : repeated;
        list += (list.empty() ? "" : ", ") + columnName(slot);
        if (found[slot].empty() && !russianName(slot).empty())
            list += " (" + std::string(russianName(slot)) + ")";
    }
    // The repeats are mentioned only when nothing is missing, so a header with both faults is told
    // of them in two rounds.
    if (!missing.empty()) return "нет столбцов: " + missing;
    if (!repeated.empty()) return "столбцы повторяются: " + repeated;

    // From here each slot has exactly one column, so element 0 exists for all of them.
    ColumnMap map;
    map.sex = found[sexSlot][0];
    map.sexHeader = trimBlanks(header[map.sex]);
    for (std::size_t slot = 0; slot < entryBoxCount; ++slot) {
        map.entries[slot] = found[slot][0];
        map.entryHeaders[slot] = trimBlanks(header[found[slot][0]]);
    }
    return map;
}

std::size_t requiredColumnsNamed(const std::vector<std::string>& header) {
    const auto found = findColumns(header);
    // A slot counts once however many columns name it, so the result runs from 0 to 18: the
    // seventeen entries and the sex.
    return std::size_t(std::count_if(found.begin(), found.end(),
                                     [](const auto& columns) { return !columns.empty(); }));
}

std::optional<Sex> sexAsListed(std::string_view text) {
    // The comparison is exact: "M" is found here, while "m" or "M" with a blank after it gives
    // nullopt and is left to the folding in parseSex.
    if (std::find(std::begin(maleWords), std::end(maleWords), text) != std::end(maleWords))
        return Sex::Male;
    if (std::find(std::begin(femaleWords), std::end(femaleWords), text) != std::end(femaleWords))
        return Sex::Female;
    return std::nullopt;
}

std::optional<Sex> parseSex(std::string_view text) {
    // Most tables spell it one way as listed: no folding needed.
    if (const std::optional<Sex> listed = sexAsListed(text)) return listed;
    // Both the text and the listed words are folded, since a capital such as M in the list would
    // otherwise never equal a folded text.
    const std::string folded = foldForMatching(text);
    for (const std::string_view word : maleWords) {
        if (folded == foldForMatching(word)) return Sex::Male;
    }
    for (const std::string_view word : femaleWords) {
        if (folded == foldForMatching(word)) return Sex::Female;
    }
    return std::nullopt;
}

std::variant<std::size_t, std::string> namedColumn(const std::vector<std::string>& header,
                                                   const std::string& wanted,
                                                   std::string_view wantedFor) {
    for (std::size_t column = 0; column < header.size(); ++column) {
        // The leftmost match is taken and later ones are not looked at, so a repeated name is no
        // error here, unlike in mapColumns.
        if (foldForMatching(header[column]) == foldForMatching(wanted)) return column;
    }
    std::string names;
    for (const std::string& name : header) names += (names.empty() ? "" : ", ") + name;
    return "нет столбца \"" + wanted + "\" для " + std::string(wantedFor) +
           "; столбцы таблицы: " + names;
}

}  // namespace quorvel::batch
