// A workbook's kind from its parts, and its reading by the steps of that kind.

#include "workbook_reading.h"

#include <algorithm>
#include <charconv>

#include "workbook_steps.h"

namespace quorvel::batch {

// Tells an archive's kind from its entry names, then reads the chosen sheet through a Steps object
// picked once, at construction, for that kind. The caller repeats one round: ask nextPart(), feed
// that part's events to handler(), then call partRead(). The message partRead() gets back is kept,
// and while it is not empty nextPart() names nothing more. The free functions here build the
// shared messages and check limits for both kinds of steps.
std::optional<WorkbookKind> workbookKind(const std::vector<std::string>& entries) {
    const auto has = [&](std::string_view name) {
        return std::find(entries.begin(), entries.end(), name) != entries.end();
    };
    // The .xlsx test comes first, so an archive with the marks of both kinds is read as .xlsx.
    if (has("xl/workbook.xml")) return WorkbookKind::Xlsx;
    if (has("content.xml") && has("mimetype")) return WorkbookKind::Ods;
    return std::nullopt;
}

std::string missingSheet(const std::string& wanted, const std::vector<std::string>& sheets) {
    if (sheets.empty()) return "в книге нет листов";
    std::string names;
    for (const std::string& name : sheets) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    return "в книге нет листа \"" + wanted + "\"; листы книги: " + names;
}

std::string missingPart(const std::string& path) {
    return "книга повреждена: в ней нет части " + path;
}

std::string pastTheSheet(std::string_view sheet, bool rows) {
    return "на листе \"" + std::string(sheet) + "\" больше " +
           (rows ? std::to_string(sheetRowLimit) + " строк"
                 : std::to_string(sheetColumnLimit) + " столбцов");
}

bool appendCellText(std::string& value, std::string_view text, std::string_view sheet,
                    std::size_t column, std::size_t row, std::string& problem) {
    // Checked before appending, so a refused piece leaves value as it was; a text of exactly
    // cellTextLimit still passes.
    if (value.size() + text.size() > cellTextLimit) {
        problem = "в ячейке (" + cellName(sheet, column, row) + ") больше " +
                  std::to_string(cellTextLimit >> 20) + " МиБ текста";
        return false;
    }
    value += text;
    return true;
}

std::optional<std::size_t> countAttribute(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    // from_chars takes no sign or leading space for an unsigned count and reports overflow;
    // comparing end refuses a tail, so "12" gives 12 and "12a" nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc{} || end != text.data() + text.size() || count == 0 || count > limit)
        return std::nullopt;
    return count;
}

WorkbookReading::WorkbookReading(WorkbookKind kind, std::string wantedSheet, RowSink& rows)
    : steps_(kind == WorkbookKind::Xlsx ? xlsxSteps(std::move(wantedSheet), rows)
                                        : odsSteps(std::move(wantedSheet), rows)) {}

// Defined here because unique_ptr needs the complete Steps to delete it, and the header only
// declares that class.
WorkbookReading::~WorkbookReading() = default;

std::optional<std::string> WorkbookReading::nextPart() const {
    if (!problem_.empty()) return std::nullopt;
    return steps_->nextPart();
}

bool WorkbookReading::sheetPartNext() const {
    return steps_->sheetPartNext();
}

XmlHandler& WorkbookReading::handler() {
    return steps_->handler();
}

bool WorkbookReading::partRead(bool found) {
    problem_ = steps_->partRead(found);
    return problem_.empty();
}

const std::string& WorkbookReading::sheetName() const {
    return steps_->sheetName;
}

const std::vector<std::string>& WorkbookReading::visibleSheets() const {
    return steps_->visible;
}

std::vector<std::string> WorkbookReading::otherSheets() const {
    std::vector<std::string> others = steps_->sheets;
    // Erases one entry at most; when sheetName matches none, the full list comes back.
    const auto read = std::find(others.begin(), others.end(), steps_->sheetName);
    if (read != others.end()) others.erase(read);
    return others;
}

}  // namespace quorvel::batch
