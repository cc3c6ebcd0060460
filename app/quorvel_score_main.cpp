// quorvel-score: scores every row of a table exactly as the window would.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <charconv>
#include <csignal>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "score_table.h"
#include "score_workbook.h"
#include "sheet_file.h"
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
    "Или книга .xlsx или .ods: считается первый лист (или ЛИСТ), результат - книга\n"
    "того же вида с этим листом: ячейки листа с их значениями (формулы - их\n"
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
    "             в книге считать лист с этим именем, а не первый\n"
    "  -o ВЫХОД, --output ВЫХОД\n"
    "             записать результат в файл ВЫХОД (не во входной файл; «-» -\n"
    "             стандартный вывод); книга пишется в стандартный вывод, только\n"
    "             если это не терминал\n"
    "  --sheets ФАЙЛ.pdf\n"
    "             записать также лист результатов каждой посчитанной строки, по\n"
    "             порядку, в один файл PDF (для отклонённых строк листов нет)\n"
    "  --sheet-id СТОЛБЕЦ\n"
    "             значение этого столбца пишется на листе в строке «ФИО / шифр»\n"
    "  --help     показать эту справку\n"
    "  --version  показать версию\n"
    "  --         дальше только имя файла\n"
    "\n"
    "Код выхода: 0 - все строки посчитаны, 1 - часть строк отклонена,\n"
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

// The scorer's lines on standard error, which needs no memory to take them.
class StandardError : public ErrorOutput {
   public:
    void write(std::string_view text) override { std::cerr << text; }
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

std::string temporaryPath() {
    const char* directory = std::getenv("TMPDIR");
    std::string path =
        std::string(directory && *directory ? directory : "/tmp") + "/quorvel-score-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    return path;
}

// A whole input kept in a temporary file, for a reader that needs to seek.
int keptInFile(PeekedSource& in) {
    std::FILE* file = std::tmpfile();
    if (!file) return -1;
    std::vector<char> buffer(std::size_t(1) << 16);
    std::ptrdiff_t got = 0;
    while ((got = in.read(buffer.data(), buffer.size())) > 0) {
        if (std::fwrite(buffer.data(), 1, std::size_t(got), file) != std::size_t(got)) got = -1;
        if (got < 0) break;
    }
    if (got < 0 || std::fflush(file) != 0) {
        std::fclose(file);
        return -1;
    }
    const int fd = dup(fileno(file));
    std::fclose(file);
    if (fd >= 0) lseek(fd, 0, SEEK_SET);
    return fd;
}

// Copies a written file to standard output.
bool copyToStandardOutput(const std::string& path, std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = "временный файл не читается";
        return false;
    }
    FileSource in(fd);
    FileSink out(STDOUT_FILENO);
    std::vector<char> buffer(std::size_t(1) << 16);
    std::ptrdiff_t got = 0;
    while ((got = in.read(buffer.data(), buffer.size())) > 0) {
        if (!out.write(std::string_view(buffer.data(), std::size_t(got)))) {
            problem = "стандартный вывод: " + out.error();
            close(fd);
            return false;
        }
    }
    close(fd);
    if (got < 0) problem = "временный файл не читается";
    return got == 0;
}

int scoreBook(PeekedSource& in, int fd, const std::string& name, const Run& run,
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
    if (run.output.empty() && isatty(STDOUT_FILENO)) {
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
    const std::string path = run.output.empty() ? temporaryPath() : run.output;
    if (path.empty()) {
        std::cerr << "quorvel-score: не удаётся создать временный файл\n";
        return exitFormatError;
    }
    int status = exitFormatError;
    {
        ZipWorkbookOutput output(path);
        status = scoreWorkbook(archive, output, err, name, run.sheet, run.options);
    }
    if (run.output.empty()) {
        std::string problem;
        if (status != exitFormatError && !copyToStandardOutput(path, problem)) {
            std::cerr << "quorvel-score: " << problem << '\n';
            status = exitFormatError;
        }
        unlink(path.c_str());
    }
    return status;
}

// Whether the output named is the input itself.
bool sameFile(int fd, const std::string& path) {
    struct stat input {
    }, output{};
    return fstat(fd, &input) == 0 && stat(path.c_str(), &output) == 0 &&
           input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

int scoreFile(int fd, const std::string& name, const Run& run) {
    if (const std::string reason = unreadableReason(fd); !reason.empty()) {
        std::cerr << "quorvel-score: " << name << ": " << reason << '\n';
        return exitFormatError;
    }
    if (!run.output.empty() && sameFile(fd, run.output))
        return usageError("-o называет сам входной файл " + run.output +
                          ": он не перезаписывается, укажите другой файл");
    PeekedSource in(fd);
    StandardError err;
    if (workbookSignature(in.head()) != WorkbookSignature::None)
        return scoreBook(in, fd, name, run, err);
    if (!run.sheet.empty()) return usageError("--sheet действует только для книг .xlsx и .ods");
    int outFd = STDOUT_FILENO;
    if (!run.output.empty()) {
        outFd = open(run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (outFd < 0) {
            std::cerr << "quorvel-score: " << run.output
                      << ": не удаётся открыть файл для записи: " << std::strerror(errno) << '\n';
            return exitFormatError;
        }
    }
    FileSink out(outFd);
    const int status = scoreTable(in, out, err, name, run.options);
    if (outFd != STDOUT_FILENO && close(outFd) != 0) {
        std::cerr << "quorvel-score: " << run.output << ": " << std::strerror(errno) << '\n';
        return exitFormatError;
    }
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

    std::unique_ptr<SheetFile> sheets;
    if (!sheetsPath.empty()) {
        sheets = openPdfSheets(sheetsPath);
        settings.sheets = sheets.get();
        settings.sheetDate = today();
    }

    int status = exitFormatError;
    if (!haveFile || file == "-") {
        status = scoreFile(STDIN_FILENO, "-", run);
    } else if (const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC); fd < 0) {
        std::cerr << "quorvel-score: " << file << ": не удаётся открыть файл\n";
    } else {
        status = scoreFile(fd, file, run);
        close(fd);
    }

    if (sheets) {
        if (!sheets->finish()) {
            std::cerr << "quorvel-score: " << sheetsPath << ": " << sheets->problem() << '\n';
            return exitFormatError;
        }
        // After a table refused as a whole, its line says all.
        if (sheets->sheets() > 0 || status != exitFormatError) {
            std::cerr << "quorvel-score: " << sheetsPath
                      << ": листов результатов: " << sheets->sheets()
                      << (sheets->sheets() == 0 ? ", файл не записан" : "") << '\n';
        }
    }
    return status;
}
