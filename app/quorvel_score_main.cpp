// quorvel-score: scores every row of a table exactly as the window would.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <csignal>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "job_pool.h"
#include "output_file.h"
#include "score_table.h"
#include "score_workbook.h"
#include "sheet_file.h"
#include "workbook_reading.h"
#include "zip_workbook.h"

namespace {

using namespace quorvel::batch;

constexpr std::string_view helpText =
    "Использование: quorvel-score [--raw] [--jobs N] [--sheet ЛИСТ] [-o ВЫХОД]\n"
    "                     [--sheets ФАЙЛ.pdf [--sheet-id СТОЛБЕЦ]] [--] [ФАЙЛ]\n"
    "\n"
    "Считает шкалы профиля и «психологический» пол для каждой строки таблицы\n"
    "с результатами 16PF, точно так же, как окно Quorvel. Читает ФАЙЛ или, если\n"
    "он не указан или равен «-», стандартный ввод; пишет в ВЫХОД или в стандартный\n"
    "вывод.\n"
    "\n"
    "Файл - таблица CSV или TSV в кодировке UTF-8 (с меткой порядка байтов или\n"
    "без), Windows-1251 или UTF-16 с меткой; результат пишется в той же кодировке.\n"
    "Или книга .xlsx или .ods: считается первый видимый лист (или ЛИСТ), результат -\n"
    "книга того же вида с этим листом: ячейки листа с их значениями (формулы - их\n"
    "значениями), столбцы результата - числами; другие листы в неё не входят.\n"
    "Книгу .xls сохраните как .xlsx или .ods.\n"
    "\n"
    "Заголовок - первая из первых 10 строк, где есть обязательные столбцы (регистр\n"
    "не важен): sex (пол), age (возраст), A, B, C, E, F, G, H, I, L, M, N, O, Q1, Q2,\n"
    "Q3, Q4; строки над ним и остальные столбцы переписываются без изменений, как и\n"
    "концы строк, кавычки, пустые строки. Разделитель - тот, что назван в строке\n"
    "sep=, иначе табуляция, «;» или «,», какой чаще встречается в заголовке. Числа -\n"
    "с точкой или десятичной запятой (при разделителе «,» - в кавычках).\n"
    "Пол: M, male, м, муж, мужской, мужчина или F, female, ж, жен, женский, женщина.\n"
    "\n"
    "К заголовку добавляются столбцы FM1..FM6, FW1..FW6, Psex и error; если они\n"
    "уже есть (таблица посчитана раньше), они заполняются заново на своих местах.\n"
    "В error - причина отказа, столбец и значение. Лишние поля строки длиннее\n"
    "заголовка пишутся после столбцов результата.\n"
    "  --raw      добавить также FM1_raw..FW6_raw и Psex_index (17 значащих цифр,\n"
    "             с десятичным знаком таблицы)\n"
    "  --jobs N   считать в N потоков (по умолчанию - по числу доступных процессоров);\n"
    "             результат от N не зависит\n"
    "  --sheet ЛИСТ\n"
    "             в книге считать лист с этим именем, а не первый видимый\n"
    "  -o ВЫХОД, --output ВЫХОД\n"
    "             записать результат в файл ВЫХОД (не во входной файл; «-» -\n"
    "             стандартный вывод); книга пишется в стандартный вывод, только\n"
    "             если это не терминал. Файл заменяется, только когда результат\n"
    "             записан целиком: после ошибки прежний файл остаётся, а строки,\n"
    "             записанные до неё, - рядом, в файле с .partial перед расширением\n"
    "             (итог.partial.csv). Устройство или канал (FIFO) пишется напрямую,\n"
    "             как и файл листов. Расширение ВЫХОДА должно отвечать виду\n"
    "             результата (.csv, .tsv, .txt; .xlsx; .ods)\n"
    "  --sheets ФАЙЛ.pdf\n"
    "             записать также лист результатов каждой посчитанной строки, по\n"
    "             порядку, в один файл PDF (для отклонённых строк листов нет)\n"
    "  --sheet-id СТОЛБЕЦ\n"
    "             значение этого столбца пишется на листе в строке «ФИО / шифр»\n"
    "  --help     показать эту справку\n"
    "  --version  показать версию\n"
    "  --         дальше только имя файла\n"
    "\n"
    "Код выхода: 0 - все строки посчитаны, 1 - часть строк отклонена (последняя\n"
    "строка сообщений - сколько строк посчитано и отклонено и первая отклонённая),\n"
    "2 - ошибка вызова, чтения, записи, формата таблицы или нехватка памяти.\n";

int usageError(const std::string& message) {
    std::cerr << "quorvel-score: " << message << " (см. quorvel-score --help)\n";
    return exitFormatError;
}

// --help and --version: the text, or one line when it cannot be written.
int answer(std::string_view text) {
    FileSink out(STDOUT_FILENO);
    if (out.write(text)) return exitScored;
    std::cerr << "quorvel-score: стандартный вывод: " << out.error() << '\n';
    return exitFormatError;
}

// Today in local time, as the result sheets give it: dd.mm.yyyy.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &local);
    return text;
}

// An option's value, given as "--name value" or "--name=value"; nothing
// when arg is another option.
std::optional<std::string> optionValue(std::string_view name, int& i, int argc, char** argv) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
    if (arg != name) return std::nullopt;
    if (i + 1 == argc) return std::string();
    return std::string(argv[++i]);
}

// The scorer's lines on standard error. While held, they wait in room
// made beforehand (so that a line can be kept even when memory has run
// out), for the program to add where a run's output went.
class StandardError : public ErrorOutput {
   public:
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

// The input's first bytes, read where they stand when it can be read at
// any place, and taken from it otherwise (a pipe): they are handed back by
// the source that reads it.
class PeekedSource : public ByteSource {
   public:
    explicit PeekedSource(int fd) : file_(fd) {
        seekable_ = lseek(fd, 0, SEEK_CUR) >= 0;
        char buffer[8];
        std::size_t got = 0;
        while (got < sizeof buffer) {
            const std::ptrdiff_t n = seekable_
                                         ? pread(fd, buffer + got, sizeof buffer - got, off_t(got))
                                         : file_.read(buffer + got, sizeof buffer - got);
            if (n <= 0) break;
            got += std::size_t(n);
        }
        head_.assign(buffer, got);
        if (!seekable_) rest_ = head_;
    }
    const std::string& head() const { return head_; }
    bool seekable() const { return seekable_; }
    std::ptrdiff_t read(char* buffer, std::size_t size) override {
        if (!rest_.empty()) {
            const std::size_t count = std::min(size, rest_.size());
            std::memcpy(buffer, rest_.data(), count);
            rest_.erase(0, count);
            return std::ptrdiff_t(count);
        }
        const std::ptrdiff_t got = file_.read(buffer, size);
        if (got < 0) error_ = file_.error();
        return got;
    }

   private:
    FileSource file_;
    bool seekable_ = false;
    std::string head_, rest_;
};

// What is asked of one run besides the scoring.
struct Run {
    ScoreOptions options;
    std::string sheet;   // --sheet
    std::string output;  // -o, or "" for standard output
};

// Copies everything source holds to sink, in large pieces.
enum class Copied { Whole, ReadFailed, WriteFailed };
Copied copyAll(ByteSource& source, ByteSink& sink) {
    std::vector<char> buffer(std::size_t(1) << 16);
    std::ptrdiff_t got = 0;
    while ((got = source.read(buffer.data(), buffer.size())) > 0) {
        if (!sink.write(std::string_view(buffer.data(), std::size_t(got))))
            return Copied::WriteFailed;
    }
    return got == 0 ? Copied::Whole : Copied::ReadFailed;
}

// A whole input kept in a temporary file, for a reader that needs to seek.
int keptInFile(PeekedSource& in) {
    const int fd = unnamedTemporaryFile();
    if (fd < 0) return -1;
    FileSink file(fd);
    if (copyAll(in, file) != Copied::Whole || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Copies a finished book from its temporary file to where it goes.
bool copyBook(int from, int to, const std::string& toName, std::string& problem) {
    FileSource in(from);
    FileSink out(to);
    const Copied copied = lseek(from, 0, SEEK_SET) == 0 ? copyAll(in, out) : Copied::ReadFailed;
    if (copied == Copied::WriteFailed) problem = toName + ": " + out.error();
    if (copied == Copied::ReadFailed) problem = "временный файл не читается";
    return copied == Copied::Whole;
}

enum class OutputKind { Text, Xlsx, Ods };

// Why an output's name promises another kind of file than it gets (other
// programs refuse an .ods that holds an .xlsx), or "" when it does not; a
// name without a known extension promises nothing.
std::string misnamedOutput(const std::string& path, OutputKind kind) {
    struct Named {
        std::string_view extension;
        OutputKind kind;
    };
    constexpr Named names[] = {{".csv", OutputKind::Text},
                               {".tsv", OutputKind::Text},
                               {".txt", OutputKind::Text},
                               {".xlsx", OutputKind::Xlsx},
                               {".ods", OutputKind::Ods}};
    const std::string name = path.substr(path.rfind('/') + 1);
    std::string extension = name.substr(std::min(name.rfind('.'), name.size()));
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const Named& named : names) {
        if (named.extension != extension || named.kind == kind) continue;
        const std::string_view wanted = kind == OutputKind::Text
                                            ? "текстовая таблица (.csv, .tsv, .txt)"
                                        : kind == OutputKind::Xlsx ? "книга .xlsx"
                                                                   : "книга .ods";
        return "-o " + path + ": результат - " + std::string(wanted) +
               ", а имя файла говорит о другом виде; укажите имя с таким расширением";
    }
    return {};
}

// The book's bytes go straight into a file that is put in place when
// whole; a stream (standard output, a device, a FIFO) gets them from a
// temporary file once the book is made, since an archive is written out of
// order.
int scoreBook(PeekedSource& in, int fd, const std::string& name, const Run& run, OutputFile* out,
              StandardError& err) {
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
        std::cerr << "quorvel-score: " << name << ": "
                  << (locked ? std::string(passwordProtected) : oldXlsRefusal) << '\n';
        return exitFormatError;
    }
    if (!out && isatty(STDOUT_FILENO)) {
        return usageError(
            "книга не выводится в терминал: укажите -o ФАЙЛ или направьте вывод "
            "в файл");
    }
    const int archiveFd = in.seekable() ? dup(fd) : keptInFile(in);
    if (archiveFd < 0) {
        std::cerr << "quorvel-score: " << name
                  << ": не удаётся прочитать книгу: " << std::strerror(errno) << '\n';
        return exitFormatError;
    }
    ZipWorkbook archive(archiveFd);
    if (const auto kind = workbookKind(archive.entries())) {
        const std::string clash = misnamedOutput(
            run.output, *kind == WorkbookKind::Ods ? OutputKind::Ods : OutputKind::Xlsx);
        if (!clash.empty()) return usageError(clash);
    }
    const bool streamed = !out || out->direct();
    const int bookFd = streamed ? unnamedTemporaryFile() : out->fd();
    if (bookFd < 0) {
        std::cerr << "quorvel-score: не удаётся создать временный файл\n";
        return exitFormatError;
    }
    const std::string outName = out ? run.output : "стандартный вывод";
    int status = exitFormatError;
    {
        ZipWorkbookOutput output(bookFd, outName);
        status = scoreWorkbook(archive, output, err, name, run.sheet, run.options);
    }
    if (streamed) {
        std::string problem;
        if (status != exitFormatError &&
            !copyBook(bookFd, out ? out->fd() : STDOUT_FILENO, outName, problem)) {
            std::cerr << "quorvel-score: " << problem << '\n';
            status = exitFormatError;
        }
        close(bookFd);
    }
    return status;
}

int scoreFile(int fd, const std::string& name, const Run& run, OutputFile* out,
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

// A run's outputs never replace its input or each other; refused before
// anything is read or written.
std::string collision(int input, const Run& run, const std::string& sheetsPath) {
    constexpr std::string_view kept = ": он не перезаписывается, укажите другой файл";
    const auto inputFile = identityOf(input);
    const auto output = run.output.empty() ? identityOf(STDOUT_FILENO) : identityOf(run.output);
    if (sharesFile(output, inputFile)) {
        return (run.output.empty() ? "стандартный вывод направлен в сам входной файл"
                                   : "-o называет сам входной файл " + run.output) +
               std::string(kept);
    }
    if (sheetsPath.empty()) return {};
    const auto sheets = identityOf(sheetsPath);
    if (sharesFile(sheets, inputFile))
        return "--sheets называет сам входной файл " + sheetsPath + std::string(kept);
    if (sharesFile(sheets, output)) {
        return run.output.empty()
                   ? "--sheets " + sheetsPath +
                         " - стандартный вывод, куда пишется таблица: укажите другой файл или -o"
                   : "--sheets и -o называют один файл " + sheetsPath + ": укажите разные файлы";
    }
    return {};
}

std::optional<OutputFile> openOutput(const std::string& path) {
    std::string problem;
    std::optional<OutputFile> file = OutputFile::open(path, problem);
    if (!file) std::cerr << "quorvel-score: " << path << ": " << problem << '\n';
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
        std::cerr << "quorvel-score: " << path << ": " << problem << '\n';
        return exitFormatError;
    }
    // After a table refused as a whole, its line says all.
    if (sheets.sheets() > 0 || status != exitFormatError) {
        std::cerr << "quorvel-score: " << path << ": листов результатов: " << sheets.sheets()
                  << (sheets.sheets() == 0 ? ", файл не записан" : "") << '\n';
    }
    return status;
}

// Scores the input open at fd into the run's outputs, each put in place only
// when whole. Returns the exit status.
int scoreInto(int fd, const std::string& name, Run& run, const std::string& sheetsPath) {
    if (const std::string reason = unreadableReason(fd); !reason.empty()) {
        std::cerr << "quorvel-score: " << name << ": " << reason << '\n';
        return exitFormatError;
    }
    if (const std::string clash = collision(fd, run, sheetsPath); !clash.empty())
        return usageError(clash);
    // A sheets file that cannot be opened stops the sheets, not the table.
    std::string sheetsProblem;
    std::optional<OutputFile> sheetsOut =
        sheetsPath.empty() ? std::nullopt : OutputFile::open(sheetsPath, sheetsProblem);
    std::optional<OutputFile> out = run.output.empty() ? std::nullopt : openOutput(run.output);
    if (!run.output.empty() && !out) return exitFormatError;
    std::unique_ptr<SheetFile> sheets;
    if (sheetsOut) {
        sheets = openPdfSheets(sheetsOut->fd());
        run.options.sheets = sheets.get();
        run.options.sheetDate = today();
    }
    run.options.outputName = run.output.empty() ? "стандартный вывод" : run.output;
    run.options.chooseSheet = "; нужный лист выбирается параметром --sheet ЛИСТ";
    RowCount count;
    run.options.report = &count;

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
    if (!notInPlace.empty())
        std::cerr << "quorvel-score: " << run.output << ": " << notInPlace << '\n';

    if (sheets) status = finishSheets(*sheets, *sheetsOut, sheetsPath, status);
    if (!sheetsProblem.empty()) {
        std::cerr << "quorvel-score: " << sheetsPath << ": " << sheetsProblem << '\n';
        return exitFormatError;
    }
    if (status == exitSomeRefused)
        std::cerr << "quorvel-score: " << name << ": " << count.summary() << '\n';
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe is a failed write, reported like any other.
    std::signal(SIGPIPE, SIG_IGN);
    Run run{.options = {.jobs = availableProcessors()}, .sheet = {}, .output = {}};
    ScoreOptions& settings = run.options;
    std::string sheetsPath;
    std::string file;
    bool haveFile = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            return answer(helpText);
        } else if (options && arg == "--version") {
            return answer("quorvel-score " QUORVEL_VERSION "\n");
        } else if (options && arg == "--raw") {
            settings.raw = true;
        } else if (const auto path =
                       options ? optionValue("--sheets", i, argc, argv) : std::nullopt) {
            if (path->empty()) return usageError("после --sheets нужно имя файла PDF");
            sheetsPath = *path;
        } else if (const auto name =
                       options ? optionValue("--sheet", i, argc, argv) : std::nullopt) {
            if (name->empty()) return usageError("после --sheet нужно имя листа");
            run.sheet = *name;
        } else if (const auto output = options
                                           ? (arg == "-o" ? optionValue("-o", i, argc, argv)
                                                          : optionValue("--output", i, argc, argv))
                                           : std::nullopt) {
            if (output->empty()) return usageError("после -o нужно имя файла");
            // "-" is standard output, as for the input.
            run.output = *output == "-" ? "" : *output;
        } else if (const auto column =
                       options ? optionValue("--sheet-id", i, argc, argv) : std::nullopt) {
            if (column->empty()) return usageError("после --sheet-id нужно имя столбца");
            settings.sheetIdColumn = *column;
        } else if (const auto jobsValue =
                       options ? optionValue("--jobs", i, argc, argv) : std::nullopt) {
            if (jobsValue->empty()) return usageError("после --jobs нужно число потоков");
            const std::string_view count = *jobsValue;
            unsigned jobs = 0;
            const auto [end, error] =
                std::from_chars(count.data(), count.data() + count.size(), jobs);
            if (error != std::errc{} || end != count.data() + count.size() || jobs == 0 ||
                jobs > 1024) {
                return usageError("--jobs ждёт число потоков от 1 до 1024, а не " +
                                  std::string(count));
            }
            settings.jobs = jobs;
        } else if (options && arg.size() > 1 && arg.starts_with('-')) {
            return usageError("неизвестный параметр " + std::string(arg));
        } else if (haveFile) {
            return usageError("можно указать только один файл");
        } else {
            file = arg;
            haveFile = true;
        }
    }

    if (!settings.sheetIdColumn.empty() && sheetsPath.empty())
        return usageError("--sheet-id действует только вместе с --sheets");

    if (!haveFile || file == "-") return scoreInto(STDIN_FILENO, "-", run, sheetsPath);
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "quorvel-score: " << file << ": не удаётся открыть файл\n";
        return exitFormatError;
    }
    const int status = scoreInto(fd, file, run, sheetsPath);
    close(fd);
    return status;
}
