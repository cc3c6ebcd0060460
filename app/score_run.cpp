// One run of quorvel-score: the input scored into its outputs, each put in place when whole.

#include "score_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book_jobs.h"
#include "group_report.h"
#include "input_file.h"
#include "output_checks.h"
#include "output_file.h"
#include "program_lines.h"
#include "report_rows.h"
#include "result_sheets.h"
#include "score_table.h"
#include "score_workbook.h"
#include "sheet_file.h"
#include "workbook_reading.h"
#include "zip_workbook.h"

namespace quorvel::score {
namespace {

using namespace quorvel::batch;

// Today in local time, as the result sheets give it: dd.mm.yyyy.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &local);
    return text;
}

// The scorer's lines on standard error. While held, they wait in room
// made beforehand (so that a line can be kept even when memory has run
// out), for the program to add where a run's output went.
class StandardError : public ErrorOutput {
   public:
    StandardError() : ErrorOutput(programPrefix) {}
    void write(std::string_view text) override {
        if (holding_)
            held_.append(text);
        else
            std::cerr << text;
    }
    void hold() {
        held_.reserve(std::size_t(64) << 10);
        holding_ = true;
    }
    // The held lines, the last one with addition before its end.
    void release(std::string_view addition = {}) {
        std::string_view text = held_;
        if (!addition.empty() && text.ends_with('\n')) text.remove_suffix(1);
        std::cerr << text;
        if (text.size() != held_.size()) std::cerr << addition << '\n';
        held_.clear();
        holding_ = false;
    }

   private:
    bool holding_ = false;
    std::string held_;
};

// How many rows were scored and refused, and the first refused line, for
// the closing line of a run that refused some.
class RowCount : public RowReport {
   public:
    void rows(std::size_t scored,
              const std::vector<std::pair<std::size_t, std::string>>& refused) override {
        scored_ += scored;
        if (firstRefused_ == 0 && !refused.empty()) firstRefused_ = refused.front().first;
        refused_ += refused.size();
    }
    std::string summary() const {
        return "посчитано строк: " + std::to_string(scored_) +
               ", отклонено: " + std::to_string(refused_) + "; первая отклонённая - строка " +
               std::to_string(firstRefused_);
    }

   private:
    std::size_t scored_ = 0, refused_ = 0, firstRefused_ = 0;
};

// The book's bytes go straight into a file that is put in place when
// whole; a stream (standard output, a device, a FIFO) gets them from a
// temporary file once the book is made, since an archive is written out of
// order.
int scoreBook(PeekedSource& in, int fd, const std::string& name, const ScoreArguments& run,
              OutputFile* out, StandardError& err) {
    const WorkbookSignature signature = workbookSignature(in.head());
    if (signature == WorkbookSignature::OldXls ||
        signature == WorkbookSignature::PasswordProtected) {
        // Which of the two only the whole compound file says (a pipe hands
        // back its first bytes before the rest).
        std::string whole;
        std::vector<char> buffer(std::size_t(1) << 16);
        std::ptrdiff_t got = 0;
        if (in.seekable()) lseek(fd, 0, SEEK_SET);
        while (whole.size() < (std::size_t(64) << 20) &&
               (got = in.read(buffer.data(), buffer.size())) > 0)
            whole.append(buffer.data(), std::size_t(got));
        const bool locked = workbookSignature(whole) == WorkbookSignature::PasswordProtected;
        say({name, ": ", locked ? passwordProtected : std::string_view(oldXlsRefusal)});
        return exitFormatError;
    }
    if (!out && isatty(STDOUT_FILENO)) {
        return usageError(
            "книга не выводится в терминал: укажите -o ФАЙЛ или направьте вывод "
            "в файл");
    }
    const int archiveFd = in.seekable() ? dup(fd) : keptInFile(in);
    if (archiveFd < 0) {
        say({name, ": не удаётся прочитать книгу: ", std::strerror(errno)});
        return exitFormatError;
    }
    // The book's scoring starts its editing lane and the jobs that measure and write its rows.
    const BookJobs jobs = bookJobs(run.options.jobs);
    ZipWorkbook archive(archiveFd, jobs.inflating, jobs.parsing);
    if (const auto kind = workbookKind(archive.entries())) {
        const std::string clash = misnamedOutput(
            run.output, *kind == WorkbookKind::Ods ? OutputKind::Ods : OutputKind::Xlsx);
        if (!clash.empty()) return usageError(clash);
    }
    const bool streamed = !out || out->direct();
    const int bookFd = streamed ? unnamedTemporaryFile() : out->fd();
    if (bookFd < 0) {
        say({"не удаётся создать временный файл"});
        return exitFormatError;
    }
    const std::string outName = out ? run.output : "стандартный вывод";
    int status = exitFormatError;
    {
        ZipWorkbookOutput output(bookFd, outName, archive, jobs.deflating + 1);
        status = scoreWorkbook(archive, output, err, name, run.sheet, run.options);
    }
    if (streamed) {
        std::string problem;
        if (status != exitFormatError &&
            !copyBook(bookFd, out ? out->fd() : STDOUT_FILENO, outName, problem)) {
            say({problem});
            status = exitFormatError;
        }
        close(bookFd);
    }
    return status;
}

int scoreFile(int fd, const std::string& name, const ScoreArguments& run, OutputFile* out,
              StandardError& err) {
    PeekedSource in(fd);
    if (workbookSignature(in.head()) != WorkbookSignature::None)
        return scoreBook(in, fd, name, run, out, err);
    if (!run.sheet.empty()) return usageError("--sheet действует только для книг .xlsx и .ods");
    if (const std::string clash = misnamedOutput(run.output, OutputKind::Text); !clash.empty())
        return usageError(clash);
    FileSink sink(out ? out->fd() : STDOUT_FILENO);
    return scoreTable(in, sink, err, name, run.options);
}

std::optional<OutputFile> openOutput(const std::string& path) {
    std::string problem;
    std::optional<OutputFile> file = OutputFile::open(path, problem);
    if (!file) say({path, ": ", problem});
    return file;
}

// Ends the result sheets and puts their file in place when it holds any;
// returns the run's status, the sheets' failure included.
int finishSheets(SheetFile& sheets, OutputFile& file, const std::string& path, int status) {
    std::string problem;
    if (!sheets.finish())
        problem = sheets.problem();
    else if (sheets.sheets() > 0)
        file.commit(problem);
    // No sheet, no file: an old one stays as it was.
    file.abandon();
    if (!problem.empty()) {
        say({path, ": ", problem});
        return exitFormatError;
    }
    // After a table refused as a whole, its line says all.
    if (sheets.sheets() > 0 || status != exitFormatError) {
        say({path, ": листов результатов: ", std::to_string(sheets.sheets()),
             sheets.sheets() == 0 ? ", файл не записан" : ""});
    }
    return status;
}

// Writes the group report of the rows into its file (SVG as it is, or PDF
// drawn by the sheets' module) and puts it in place; returns the run's
// status, the report's failure included.
int writeReport(const ReportRows& rows, OutputFile& file, const std::string& path,
                const std::string& name, const ScoreArguments& run, int status) {
    auto made = rows.report(name, today(), run.options.groupColumn);
    std::string problem;
    if (auto* refused = std::get_if<std::string>(&made)) {
        problem = *refused + "; сводка не записана";
    } else {
        std::string svg = sheet::groupReport(std::get<sheet::GroupReport>(made));
        if (path.ends_with(".svg")) {
            FileSink sink(file.fd());
            if (!sink.write(svg)) problem = sink.error();
        } else {
            const std::unique_ptr<SheetFile> pdf = openPdfSheets(file.fd(), 1);
            pdf->add([&svg] { return svg; });
            if (!pdf->finish()) problem = pdf->problem();
        }
        if (problem.empty()) file.commit(problem);
    }
    file.abandon();
    if (problem.empty()) return status;
    say({path, ": ", problem});
    return exitFormatError;
}

}  // namespace

// Scores the input open at fd into the run's outputs, each put in place only
// when whole. Returns the exit status.
int scoreInto(int fd, const std::string& name, ScoreArguments& run) {
    if (const std::string reason = unreadableReason(fd); !reason.empty()) {
        say({name, ": ", reason});
        return exitFormatError;
    }
    if (const std::string clash = collision(fd, run); !clash.empty()) return usageError(clash);
    // A sheets file that cannot be opened stops the sheets, not the table.
    std::string sheetsProblem;
    std::optional<OutputFile> sheetsOut =
        run.sheetsPath.empty() ? std::nullopt : OutputFile::open(run.sheetsPath, sheetsProblem);
    std::string reportProblem;
    std::optional<OutputFile> reportOut =
        run.reportPath.empty() ? std::nullopt : OutputFile::open(run.reportPath, reportProblem);
    std::optional<OutputFile> out = run.output.empty() ? std::nullopt : openOutput(run.output);
    if (!run.output.empty() && !out) return exitFormatError;
    std::unique_ptr<SheetFile> sheets;
    std::optional<ResultSheets> drawn;
    if (sheetsOut) {
        // A sheet takes as long as thousands of rows: the jobs paint the
        // sheets, and the table is read on one, so that --jobs stays the
        // threads in all.
        sheets = openPdfSheets(sheetsOut->fd(), run.options.jobs);
        run.options.jobs = 1;
        drawn.emplace(*sheets, today(), !run.options.sheetDateColumn.empty());
        run.options.sheets = &*drawn;
    }
    run.options.outputName = run.output.empty() ? "стандартный вывод" : run.output;
    run.options.chooseSheet = "; нужный лист выбирается параметром --sheet ЛИСТ";
    RowCount count;
    run.options.report = &count;
    // The report takes every row's progress on its way to the count.
    std::optional<ReportRows> reported;
    if (reportOut) {
        reported.emplace(&count, !run.options.groupColumn.empty());
        run.options.figures = &*reported;
        run.options.report = &*reported;
    }

    StandardError err;
    err.hold();
    int status = scoreFile(fd, name, run, out ? &*out : nullptr, err);
    // Where a failed run's rows went, said in its line; a whole output that
    // cannot be put in place gets a line of its own.
    std::string partialKept, notInPlace;
    if (out && status != exitFormatError) {
        if (!out->commit(notInPlace)) status = exitFormatError;
    } else if (out) {
        const std::string partial = out->keepPartial();
        if (!partial.empty())
            partialKept = "; " + run.output + " не изменён, записанное до ошибки - в " + partial;
    }
    err.release(partialKept);
    if (!notInPlace.empty()) say({run.output, ": ", notInPlace});

    if (drawn) drawn->finish(err, name);
    if (sheets) status = finishSheets(*sheets, *sheetsOut, run.sheetsPath, status);
    // After a table refused as a whole, its line says all, and an old report stays.
    if (reported && status != exitFormatError)
        status = writeReport(*reported, *reportOut, run.reportPath, name, run, status);
    for (const auto& [path, problem] :
         {std::pair{&run.sheetsPath, &sheetsProblem}, std::pair{&run.reportPath, &reportProblem}}) {
        if (problem->empty()) continue;
        say({*path, ": ", *problem});
        status = exitFormatError;
    }
    if (status == exitFormatError) return status;
    if (status == exitSomeRefused) say({name, ": ", count.summary()});
    return status;
}

}  // namespace quorvel::score
