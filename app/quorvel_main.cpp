// quorvel: the window, started.

#include <QApplication>

#include "application_style.h"
#include "main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quorvel::window::useWindowStyle();
    quorvel::window::MainWindow window;
    window.show();
    return app.exec();
}
