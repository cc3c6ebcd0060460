#include "row_scoring.h"

#include <charconv>

#include "entry_checks.h"
#include "person_scores.h"
#include "text_case.h"

namespace quorvel::batch {
namespace {

constexpr std::size_t scaleColumns = 12;  // FM1..FM6, FW1..FW6
constexpr std::size_t psexColumn = 12;
constexpr std::size_t errorColumn = 13;
constexpr std::size_t rawColumns = 13;  // the twelve raw values and the index

// Slots 0..16 are the entry boxes, slot 17 the sex.
std::string columnName(std::size_t slot) {
    if (slot == entryBoxCount) return "sex";
    if (slot == 0) return "age";
    return std::string(entryBoxNames[slot]);
}

// Column names as the header may spell them, folded.
std::vector<std::string> namesOf(std::size_t slot) {
    if (slot == entryBoxCount) return {"sex", "пол"};
    if (slot == 0) return {"age", "возраст"};
    return {foldForMatching(columnName(slot))};
}

std::string rawText(double value) {
    char text[40];
    const auto end =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 17);
    return std::string(text, end.ptr);
}

std::string fieldCountMessage(std::size_t fields, std::size_t headerWidth) {
    return "Число полей в строке (" + std::to_string(fields) + ") не совпадает с заголовком (" +
           std::to_string(headerWidth) + ")";
}

}  // namespace

std::variant<ColumnMap, std::string> mapColumns(const std::vector<std::string>& header) {
    constexpr std::size_t slots = entryBoxCount + 1;
    std::array<std::vector<std::size_t>, slots> found;
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string name = foldForMatching(header[column]);
        for (std::size_t slot = 0; slot < slots; ++slot) {
            for (const std::string& candidate : namesOf(slot)) {
                if (name == candidate) found[slot].push_back(column);
            }
        }
    }

    std::string missing, repeated;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (found[slot].size() == 1) continue;
        std::string& list = found[slot].empty() ? missing : repeated;
        list += (list.empty() ? "" : ", ") + columnName(slot);
    }
    if (!missing.empty()) return "нет столбцов: " + missing;
    if (!repeated.empty()) return "столбцы повторяются: " + repeated;

    ColumnMap map;
    map.sex = found[entryBoxCount][0];
    for (std::size_t slot = 0; slot < entryBoxCount; ++slot) {
        map.entries[slot] = found[slot][0];
        map.entryHeaders[slot] = trimBlanks(header[found[slot][0]]);
    }
    return map;
}

std::optional<Sex> parseSex(std::string_view text) {
    const std::string folded = foldForMatching(text);
    for (const char* male : {"m", "male", "м", "муж"}) {
        if (folded == male) return Sex::Male;
    }
    for (const char* female : {"f", "female", "ж", "жен"}) {
        if (folded == female) return Sex::Female;
    }
    return std::nullopt;
}

std::vector<std::string> resultHeader(bool raw) {
    std::vector<std::string> header;
    for (const auto* scales : {&menScales, &womenScales}) {
        for (const ProfileScale& scale : *scales) header.emplace_back(scale.id);
    }
    header.emplace_back("Psex");
    header.emplace_back("error");
    if (raw) {
        for (std::size_t i = 0; i < scaleColumns; ++i) header.push_back(header[i] + "_raw");
        header.emplace_back("Psex_index");
    }
    return header;
}

bool scoreRow(const std::vector<std::string_view>& row, std::size_t headerWidth,
              const ColumnMap& columns, bool raw, std::vector<std::string>& added,
              form::SheetSubject* sheet) {
    added.assign(errorColumn + 1 + (raw ? rawColumns : 0), std::string());
    if (row.size() != headerWidth) {
        added[errorColumn] = fieldCountMessage(row.size(), headerWidth);
        return false;
    }

    EntryTexts texts;
    for (std::size_t box = 0; box < entryBoxCount; ++box) {
        texts[box] = plainBlanks(row[columns.entries[box]]);
    }
    const EntryCheckResult checked = checkEntries(texts, ",");
    if (const auto* error = std::get_if<EntryError>(&checked)) {
        const std::size_t box = static_cast<std::size_t>(error->focus);
        added[errorColumn] = error->message == notANumberMessage(error->focus)
                                 ? notANumberMessage(columns.entryHeaders[box])
                                 : error->message;
        return false;
    }
    const std::optional<Sex> sex = parseSex(row[columns.sex]);
    if (!sex) {
        added[errorColumn] = "Неизвестное значение пола \"" + std::string(row[columns.sex]) +
                             "\": ожидается M, male, м, муж или F, female, ж, жен";
        return false;
    }

    const FactorScores& values = std::get<FactorScores>(checked);
    const PersonScores person = scorePerson(*sex, values);
    const std::size_t first = *sex == Sex::Male ? 0 : 6;
    for (std::size_t i = 0; i < person.shown.size(); ++i) {
        added[first + i] = person.shown[i];
        if (raw) added[errorColumn + 1 + first + i] = rawText(person.raw[i]);
    }
    added[psexColumn] = person.psychological.verdict;
    if (raw) added[errorColumn + 1 + scaleColumns] = rawText(person.psychological.index);
    if (sheet) *sheet = {texts, values, person};
    return true;
}

}  // namespace quorvel::batch
