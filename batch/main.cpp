// quorvel-score: scores every row of a table exactly as the window would.

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "score_table.h"

namespace {

using namespace quorvel::batch;

constexpr std::string_view helpText =
    "Использование: quorvel-score [--raw] [ФАЙЛ]\n"
    "\n"
    "Считает шкалы профиля и «психологический» пол для каждой строки таблицы\n"
    "с результатами 16PF, точно так же, как окно Quorvel. Читает ФАЙЛ или, если\n"
    "он не указан или равен «-», стандартный ввод; пишет в стандартный вывод.\n"
    "\n"
    "Первая строка - заголовок. Обязательные столбцы (регистр не важен): sex (пол),\n"
    "age (возраст), A, B, C, E, F, G, H, I, L, M, N, O, Q1, Q2, Q3, Q4; остальные\n"
    "столбцы переписываются без изменений. Разделитель - табуляция, «;» или «,»,\n"
    "какой чаще встречается в заголовке. Пол: M, male, м, муж или F, female, ж, жен.\n"
    "\n"
    "К заголовку добавляются столбцы FM1..FM6, FW1..FW6, Psex и error.\n"
    "  --raw      добавить также FM1_raw..FW6_raw и Psex_index (17 значащих цифр)\n"
    "  --help     показать эту справку\n"
    "  --version  показать версию\n"
    "\n"
    "Код выхода: 0 - все строки посчитаны, 1 - часть строк отклонена,\n"
    "2 - ошибка вызова, файла или формата таблицы.\n";

// Writes to the error stream, which keeps the message out of the table on standard output, and
// returns the status for main to pass on.
int usageError(const std::string& message) {
    std::cerr << "quorvel-score: " << message << " (см. quorvel-score --help)\n";
    return exitFormatError;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before any input or output; after it the C++ streams no longer keep in step with
    // C stdio.
    std::ios::sync_with_stdio(false);
    bool raw = false;
    std::string file;
    bool haveFile = false;
    // Options and the file may come in either order, so scoring waits until the loop ends: "t.csv
    // --raw" and "--raw t.csv" do the same.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes effect as soon as it is met: arguments after it are not checked, while a bad one
        // before it has already ended the run.
        if (arg == "--help") {
            std::cout << helpText;
            return exitScored;
        }
        if (arg == "--version") {
            std::cout << "quorvel-score " QUORVEL_VERSION "\n";
            return exitScored;
        }
        if (arg == "--raw") {
            raw = true;
        } else if (arg.size() > 1 && arg.starts_with('-')) {
            // A lone "-" is too short to be caught here and is kept as the file, which means
            // standard input below; "--" is refused.
            return usageError("неизвестный параметр " + std::string(arg));
        } else if (haveFile) {
            return usageError("можно указать только один файл");
        } else {
            file = arg;
            haveFile = true;
        }
    }

    if (!haveFile || file == "-") return scoreTable(std::cin, std::cout, std::cerr, "-", raw);
    // Binary, so that the scorer gets line ends and other bytes just as the file has them.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "quorvel-score: " << file << ": не удаётся открыть файл\n";
        return exitFormatError;
    }
    return scoreTable(in, std::cout, std::cerr, file, raw);
}
