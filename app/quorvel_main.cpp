// quorvel: the window, started; --help and --version answer and start none.

#include <QApplication>
#include <cstring>
#include <iostream>

#include "application_style.h"
#include "main_window.h"
#include "qt_translation.h"

namespace {

constexpr const char* helpText =
    "Использование: quorvel [--help] [--version]\n"
    "\n"
    "Открывает окно Quorvel: по полу, возрасту и шестнадцати факторам 16PF в стенах\n"
    "(1-10) считает шкалы профиля и «психологический» пол. Таблицы и книги\n"
    "считает quorvel-score (см. quorvel-score --help).\n"
    "  --help     показать эту справку\n"
    "  --version  показать версию\n";

// The answer to --help or --version (2, with a line, when it cannot be
// written), or -1 when the window is wanted.
int answer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* text = std::strcmp(argv[i], "--help") == 0      ? helpText
                           : std::strcmp(argv[i], "--version") == 0 ? "quorvel " QUORVEL_VERSION
                                                                      "\n"
                                                                    : nullptr;
        if (!text) continue;
        std::cout << text << std::flush;
        if (std::cout) return 0;
        std::cerr << "quorvel: стандартный вывод: ошибка записи\n";
        return 2;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = answer(argc, argv); status >= 0) return status;
    QApplication app(argc, argv);
    quorvel::window::useWindowStyle();
    quorvel::window::useQtTranslation();
    quorvel::window::MainWindow window;
    window.show();
    return app.exec();
}
