// A workbook scored: its sheet read, scored, and written back into the book.

#include "score_workbook.h"

#include <algorithm>

#include "out_of_memory.h"
#include "sheet_scoring.h"

namespace quorvel::batch {

unsigned long long inflatedLimit(unsigned long long compressedSize) {
    // A long note of one repeated letter shrinks 200-fold too: the ratio
    // refuses nothing that inflates to 64 MiB or less.
    return std::min(4ULL << 30, std::max(64ULL << 20, 200 * compressedSize + (1ULL << 20)));
}

std::string inflatedTooFar(const std::string& path) {
    return "часть книги " + path +
           " распаковывается во много раз больше своего размера; такой файл не читается";
}

std::string malformedXml(const std::string& path, const std::string& detail) {
    return "книга повреждена: в части " + path + " ошибка XML" +
           (detail.empty() ? "" : " (" + detail + ")");
}

namespace {

// Sheet names as messages give them: "Группа", "Заметки".
std::string quotedNames(const std::vector<std::string>& names) {
    std::string quoted;
    for (const std::string& name : names) quoted += (quoted.empty() ? "\"" : ", \"") + name + "\"";
    return quoted;
}

int scoreBook(WorkbookArchive& archive, WorkbookOutput& output, ErrorOutput& err,
              const std::string& name, const std::string& sheet, const ScoreOptions& options) {
    const std::optional<WorkbookKind> kind = workbookKind(archive.entries());
    if (!archive.problem().empty()) return refuseRun(err, name, archive.problem());
    if (!kind) return refuseRun(err, name, notAWorkbook);

    SheetEditor editor(*kind, output.sheetPart());
    SheetScorer scorer(editor, options);
    WorkbookReading reading(*kind, sheet, scorer);
    std::string sheetPath;
    while (const std::optional<std::string> part = reading.nextPart()) {
        bool found = false;
        if (reading.sheetPartNext()) {
            // Its columns measured first: the results go after the last used.
            sheetPath = *part;
            found = archive.read(*part, editor.measuring());
            if (!archive.problem().empty()) return refuseRun(err, name, archive.problem());
            if (!editor.measuring().error().empty())
                return refuseRun(err, name, malformedXml(*part, editor.measuring().error()));
            if (found) found = archive.parse(*part, reading.handler(), &editor.editing());
        } else {
            found = archive.parse(*part, reading.handler());
        }
        if (!archive.problem().empty()) return refuseRun(err, name, archive.problem());
        if (!reading.partRead(found)) break;
    }
    if (options.report) options.report->bookSheets(reading.visibleSheets());
    if (!reading.problem().empty()) return refuseRun(err, name, reading.problem());
    if (const auto problem = scorer.finish()) {
        // A book whose first sheet is a cover or instructions: the message
        // names the sheets that may hold the table.
        const std::vector<std::string> others = reading.otherSheets();
        std::string message = problem->second;
        if (!scorer.headerFound() && !others.empty())
            message += "; другие листы книги: " + quotedNames(others) + options.chooseSheet;
        return refuseRun(err, name + ": " + problem->first, message);
    }
    if (!editor.finish()) return refuseRun(err, name, editor.failure());
    if (options.report)
        options.report->bookTable({sheetPath, scorer.table(), scorer.header(), scorer.lastRow()});
    if (const std::string problem = output.write(archive.entries(), sheetPath); !problem.empty())
        return refuseRun(err, name, problem);
    return scorer.allScored() ? exitScored : exitSomeRefused;
}

}  // namespace

int scoreWorkbook(WorkbookArchive& archive, WorkbookOutput& output, ErrorOutput& err,
                  const std::string& name, const std::string& sheet, const ScoreOptions& options) {
    return unlessOutOfMemory(
        [&] { return scoreBook(archive, output, err, name, sheet, options); },
        [&] { return refuseRun(err, name, "недостаточно памяти; книга не записана"); });
}

}  // namespace quorvel::batch
