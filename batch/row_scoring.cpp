#include "row_scoring.h"

#include <charconv>

#include "entry_checks.h"
#include "person_scores.h"
#include "text_case.h"

namespace quorvel::batch {
namespace {

std::vector<ResultColumn> makeResultColumns() {
    std::vector<ResultColumn> columns;
    std::vector<std::string> scales;
    for (const auto* set : {&menScales, &womenScales}) {
        for (const ProfileScale& scale : *set) scales.emplace_back(scale.id);
    }
    for (std::size_t i = 0; i < scales.size(); ++i)
        columns.push_back({scales[i], ResultKind::Shown, i});
    columns.push_back({"Psex", ResultKind::Verdict});
    columns.push_back({"error", ResultKind::Error});
    for (std::size_t i = 0; i < scales.size(); ++i)
        columns.push_back({scales[i] + "_raw", ResultKind::Raw, i});
    columns.push_back({"Psex_index", ResultKind::Index});
    return columns;
}

// Where the column of that kind (and scale) stands among the result columns.
std::size_t place(ResultKind kind, std::size_t scale = 0) {
    const std::vector<ResultColumn>& columns = resultColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].kind == kind && columns[i].scale == scale) return i;
    }
    return columns.size();
}

// The places a row's results go, looked up once.
struct Places {
    std::array<std::size_t, 12> shown{}, raw{};
    std::size_t verdict = place(ResultKind::Verdict);
    std::size_t error = place(ResultKind::Error);
    std::size_t index = place(ResultKind::Index);

    Places() {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            shown[i] = place(ResultKind::Shown, i);
            raw[i] = place(ResultKind::Raw, i);
        }
    }
};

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

const std::vector<ResultColumn>& resultColumns() {
    static const std::vector<ResultColumn> columns = makeResultColumns();
    return columns;
}

std::size_t resultColumnCount(bool raw) {
    static const std::size_t withoutRaw = place(ResultKind::Raw, 0);
    return raw ? resultColumns().size() : withoutRaw;
}

std::vector<std::string> resultHeader(bool raw) {
    std::vector<std::string> header;
    for (std::size_t i = 0; i < resultColumnCount(raw); ++i)
        header.push_back(resultColumns()[i].name);
    return header;
}

bool scoreRow(const std::vector<std::string_view>& row, std::size_t headerWidth,
              const ColumnMap& columns, bool raw, std::vector<std::string>& added,
              form::SheetSubject* sheet) {
    static const Places places;
    const std::size_t errorColumn = places.error;
    added.assign(resultColumnCount(raw), std::string());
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
    const std::size_t first = *sex == Sex::Male ? 0 : menScales.size();
    for (std::size_t i = 0; i < person.shown.size(); ++i) {
        added[places.shown[first + i]] = person.shown[i];
        if (raw) added[places.raw[first + i]] = rawText(person.raw[i]);
    }
    added[places.verdict] = person.psychological.verdict;
    if (raw) added[places.index] = rawText(person.psychological.index);
    if (sheet) *sheet = {texts, values, person};
    return true;
}

}  // namespace quorvel::batch
