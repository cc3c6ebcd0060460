// quorvel-score's command line, read with getopt_long, and its --help.

#include "score_arguments.h"

#include <getopt.h>
#include <unistd.h>

#include <charconv>
#include <span>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "column_map.h"
#include "job_pool.h"
#include "program_lines.h"

namespace quorvel::score {
namespace {

using batch::exitFormatError;
using batch::exitScored;

// The help up to the sexes' spellings, which come from the row rules.
constexpr std::string_view helpBeforeSexes =
    "Использование: quorvel-score [--raw] [--jobs N] [--sheet ЛИСТ] [-o ВЫХОД]\n"
    "                     [--sheets ФАЙЛ.pdf [--sheet-id СТОЛБЕЦ [--sheet-date СТОЛБЕЦ]]]\n"
    "                     [--report ФАЙЛ.pdf|ФАЙЛ.svg [--group-by СТОЛБЕЦ]]\n"
    "                     [--] [ФАЙЛ]\n"
    "\n"
    "Считает шкалы профиля и «психологический» пол для каждой строки таблицы\n"
    "с результатами 16PF, точно так же, как окно Quorvel. Читает ФАЙЛ или, если\n"
    "он не указан или равен «-», стандартный ввод; пишет в ВЫХОД или в стандартный\n"
    "вывод.\n"
    "\n"
    "Файл - таблица CSV или TSV в кодировке UTF-8 (с меткой порядка байтов или\n"
    "без), Windows-1251 или UTF-16 с меткой; результат пишется в той же кодировке.\n"
    "Или книга .xlsx или .ods: считается первый видимый лист (или ЛИСТ), результат -\n"
    "та же книга со всеми её листами, оформлением и формулами, где в листе после\n"
    "последнего занятого столбца добавлены столбцы результата (оценки - числами);\n"
    "ни одна ячейка книги не сдвигается и не меняется.\n"
    "Книгу .xls сохраните как .xlsx или .ods.\n"
    "\n"
    "Заголовок - первая из первых 10 строк, где есть обязательные столбцы (регистр\n"
    "не важен): sex (пол), age (возраст), A, B, C, E, F, G, H, I, L, M, N, O, Q1, Q2,\n"
    "Q3, Q4; строки над ним и остальные столбцы переписываются без изменений, как и\n"
    "концы строк, кавычки, пустые строки. Разделитель - тот, что назван в строке\n"
    "sep=, иначе табуляция, «;» или «,», какой чаще встречается в заголовке. Числа -\n"
    "с точкой или десятичной запятой (при разделителе «,» - в кавычках).\n";

// The rest of the help, after the sexes' spellings.
constexpr std::string_view helpAfterSexes =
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
    "  --sheet-date СТОЛБЕЦ\n"
    "             дата обследования (дд.мм.гггг или гггг-мм-дд) из этого столбца\n"
    "             пишется на листе; если у шифра есть строки с более ранними датами,\n"
    "             они показаны на листе: три последних профиля на графике факторов\n"
    "             и все обследования в таблице шкал с изменениями\n"
    "  --report ФАЙЛ.pdf, --report ФАЙЛ.svg\n"
    "             записать также сводку по таблице (PDF или SVG, страницы A4): сколько\n"
    "             строк посчитано и отклонено и почему; для каждого пола - возраст,\n"
    "             средний профиль факторов с полосой ±1 SD, для каждой шкалы n,\n"
    "             среднее, SD, медиана, мин.-макс. и гистограмма оценок, «психологический»\n"
    "             пол; от --jobs не зависит\n"
    "  --group-by СТОЛБЕЦ\n"
    "             в сводке - то же для каждой группы строк по значениям столбца\n"
    "             (не больше 12 групп), средние профили групп на одном графике и\n"
    "             средние шкал по группам\n"
    "  --help     показать эту справку\n"
    "  --version  показать версию\n"
    "  --         дальше только имя файла\n"
    "\n"
    "Код выхода: 0 - все строки посчитаны, 1 - часть строк отклонена (последняя\n"
    "строка сообщений - сколько строк посчитано и отклонено и первая отклонённая),\n"
    "2 - ошибка вызова, чтения, записи, формата таблицы или нехватка памяти.\n";

// The spellings of one sex, as the help lists them.
std::string spellings(std::span<const std::string_view> words) {
    // The separator goes before each word but the first, so two words a and b give "a, b" and an
    // empty span gives an empty string.
    std::string list;
    for (const std::string_view word : words) list.append(list.empty() ? "" : ", ").append(word);
    return list;
}

// The help with every spelling of the sexes that a table may use.
std::string help() {
    // The constants are string views, which have no + with a string, hence the conversions.
    return std::string(helpBeforeSexes) + "Пол: " + spellings(batch::maleWords) + "\nили " +
           spellings(batch::femaleWords) + ".\n" + std::string(helpAfterSexes);
}

// --help and --version: the text, or one line when it cannot be written.
int answer(std::string_view text) {
    // Both results are exit statuses, not the -1 that lets parsing go on, so the command line ends
    // here whether or not the text was written.
    batch::FileSink out(STDOUT_FILENO);
    if (out.write(text)) return exitScored;
    say({"стандартный вывод: ", out.error()});
    return exitFormatError;
}

// The long options; the short -o is --output.
enum Option {
    // Output has the value of the short option's letter, so -o and --output reach take() as one
    // case. The others start at 256, above any character, and so cannot be mistaken for a letter
    // or for the '?' and ':' that getopt_long returns.
    Output = 'o',
    Raw = 256,
    Jobs,
    Sheet,
    Sheets,
    SheetId,
    SheetDate,
    Report,
    GroupBy,
    Help,
    Version
};
// With a null flag, getopt_long returns the last field, the Option value. The entry of zeros ends
// the list and must stay last.
constexpr option longOptions[] = {
    {"raw", no_argument, nullptr, Raw},
    {"jobs", required_argument, nullptr, Jobs},
    {"sheet", required_argument, nullptr, Sheet},
    {"output", required_argument, nullptr, Output},
    {"sheets", required_argument, nullptr, Sheets},
    {"sheet-id", required_argument, nullptr, SheetId},
    {"sheet-date", required_argument, nullptr, SheetDate},
    {"report", required_argument, nullptr, Report},
    {"group-by", required_argument, nullptr, GroupBy},
    {"help", no_argument, nullptr, Help},
    {"version", no_argument, nullptr, Version},
    {nullptr, 0, nullptr, 0},
};

// What an option's value names, said when it is missing.
std::string_view valueWanted(int option) {
    // Also tells which options need a value: an empty answer means none is needed. A new option
    // with a value needs a case here, or take() would accept an empty value for it and
    // parseArguments would have nothing to say when it is missing.
    switch (option) {
        case Jobs: return "после --jobs нужно число потоков";
        case Sheet: return "после --sheet нужно имя листа";
        case Output: return "после -o нужно имя файла";
        case Sheets: return "после --sheets нужно имя файла PDF";
        case SheetId: return "после --sheet-id нужно имя столбца";
        case SheetDate: return "после --sheet-date нужно имя столбца";
        case Report: return "после --report нужно имя файла PDF или SVG";
        case GroupBy: return "после --group-by нужно имя столбца";
        default: return {};
    }
}

// --jobs N: a number of threads from 1 to 1024.
bool readJobs(std::string_view count, unsigned& jobs) {
    // from_chars skips no spaces and takes no plus sign, and for an unsigned number no minus
    // either. The test on end refuses trailing text such as "4x", and a number too large for
    // unsigned comes back as an error. Out of range, as with 0 or 2000, jobs has already been
    // overwritten, but the caller then ends the command line.
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), jobs);
    return error == std::errc{} && end == count.data() + count.size() && jobs >= 1 && jobs <= 1024;
}

// Takes one option into the arguments; the status of a command line that
// ends with it, or -1 to go on.
int take(int option, std::string_view value, ScoreArguments& arguments) {
    // "--sheet=" arrives with an empty value, not as a missing one, and gets the same line here.
    // It must not pass, because an empty string in the arguments stands for an option that was not
    // given.
    if (!valueWanted(option).empty() && value.empty()) return usageError(valueWanted(option));
    // Each value simply replaces the one before it, so of a repeated option the last counts.
    switch (option) {
        case Raw: arguments.options.raw = true; break;
        case Jobs:
            if (!readJobs(value, arguments.options.jobs)) {
                return usageError("--jobs ждёт число потоков от 1 до 1024, а не " +
                                  std::string(value));
            }
            break;
        case Sheet: arguments.sheet = value; break;
        // "-" is standard output, as for the input.
        case Output: arguments.output = value == "-" ? "" : value; break;
        case Sheets: arguments.sheetsPath = value; break;
        case SheetId: arguments.options.sheetIdColumn = value; break;
        case SheetDate: arguments.options.sheetDateColumn = value; break;
        case Report:
            // The comparison is case-sensitive, so "x.PDF" is refused. The ending is more than a
            // name: writeReport chooses between SVG and PDF by it.
            if (!value.ends_with(".pdf") && !value.ends_with(".svg"))
                return usageError("--report " + std::string(value) +
                                  ": сводка пишется в файл .pdf или .svg");
            arguments.reportPath = value;
            break;
        case GroupBy: arguments.options.groupColumn = value; break;
        // Options are taken in order, so --help ends the parsing before later words are looked at,
        // while an error in an earlier option is reported instead of the help.
        case Help: return answer(help());
        case Version: return answer("quorvel-score " QUORVEL_VERSION "\n");
        default: break;
    }
    return -1;
}

}  // namespace

// Reads the options first, then the file name, then checks the options that depend on one another.
// Each way out but the last returns a status, which the caller tells from arguments by the
// variant's type.
std::variant<ScoreArguments, int> parseArguments(int argc, char** argv) {
    ScoreArguments arguments;
    // Set before the loop so that --jobs replaces it.
    arguments.options.jobs = batch::availableProcessors();
    opterr = 0;  // the program words its own lines
    // ':' first: a missing value comes back as ':', not as an unknown option.
    for (int option = 0; (option = getopt_long(argc, argv, ":o:", longOptions, nullptr)) != -1;) {
        // A short option is named alone: it may stand among others in one word.
        if (option == '?' && optopt != 0)
            return usageError("неизвестный параметр -" + std::string(1, char(optopt)));
        // Here optopt is 0, which is how a long name that fits no option, or several, comes back.
        // getopt_long has already stepped past that word, so it stands at optind - 1.
        if (option == '?')
            return usageError("неизвестный параметр " + std::string(argv[optind - 1]));
        // For a missing value optopt holds the option's own code, 'o' for both spellings of
        // --output, so valueWanted finds its line.
        if (option == ':') return usageError(valueWanted(optopt));
        // optarg is null for an option without a value, and a string_view must not be built from a
        // null pointer. A status of 0 or more ends the command line; -1 goes on to the next
        // option.
        if (const int status = take(option, optarg ? optarg : "", arguments); status >= 0)
            return status;
    }
    // What is left from optind on are operands: two names make argc - optind 2 and are refused.
    // With none, file keeps its default "-".
    if (argc - optind > 1) return usageError("можно указать только один файл");
    if (optind < argc) arguments.file = argv[optind];
    // These checks wait until all options are read, so that "--sheet-id X --sheets f.pdf" works in
    // either order.
    if (!arguments.options.sheetIdColumn.empty() && arguments.sheetsPath.empty())
        return usageError("--sheet-id действует только вместе с --sheets");
    // Asking for --sheet-id is enough to require --sheets as well: a date without an identifier
    // stops here, and an identifier without a sheets file was stopped just above.
    if (!arguments.options.sheetDateColumn.empty() && arguments.options.sheetIdColumn.empty())
        return usageError("--sheet-date действует только вместе с --sheet-id");
    if (!arguments.options.groupColumn.empty() && arguments.reportPath.empty())
        return usageError("--group-by действует только вместе с --report");
    return arguments;
}

}  // namespace quorvel::score
