// The floor for the window's start-up: a bare Qt main window with a menu
// bar of two items, at the same size, and nothing else.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("bare window");
    window.menuBar()->addAction("Помощь");
    window.menuBar()->addAction("О программе");
    window.resize(716, 538 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
