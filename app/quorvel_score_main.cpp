// quorvel-score: scores every row of a table exactly as the window would.

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "score_table.h"
#include "sheet_file.h"

namespace {

using namespace quorvel::batch;

constexpr std::string_view helpText =
    "Использование: quorvel-score [--raw] [--jobs N] [--sheets ФАЙЛ.pdf [--sheet-id СТОЛБЕЦ]]\n"
    "                     [--] [ФАЙЛ]\n"
    "\n"
    "Считает шкалы профиля и «психологический» пол для каждой строки таблицы\n"
    "с результатами 16PF, точно так же, как окно Quorvel. Читает ФАЙЛ или, если\n"
    "он не указан или равен «-», стандартный ввод; пишет в стандартный вывод.\n"
    "\n"
    "Файл - таблица CSV или TSV в кодировке UTF-8 (с меткой порядка байтов или\n"
    "без), Windows-1251 или UTF-16 с меткой; результат пишется в той же кодировке.\n"
    "LibreOffice Calc: Файл > Сохранить как > Текст CSV. Excel: Файл > Сохранить\n"
    "как > CSV UTF-8 (или CSV, или Текст в Юникоде). Файлы .xlsx, .ods и .xls\n"
    "не читаются: сохраните таблицу как CSV.\n"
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

int scoreFile(int fd, const std::string& name, const ScoreOptions& options) {
    if (const std::string reason = unreadableReason(fd); !reason.empty()) {
        std::cerr << "quorvel-score: " << name << ": " << reason << '\n';
        return exitFormatError;
    }
    FileSource in(fd);
    FileSink out(STDOUT_FILENO);
    StandardError err;
    return scoreTable(in, out, err, name, options);
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe is a failed write, reported like any other.
    std::signal(SIGPIPE, SIG_IGN);
    ScoreOptions settings{.jobs = availableProcessors()};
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
        status = scoreFile(STDIN_FILENO, "-", settings);
    } else if (const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC); fd < 0) {
        std::cerr << "quorvel-score: " << file << ": не удаётся открыть файл\n";
    } else {
        status = scoreFile(fd, file, settings);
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
