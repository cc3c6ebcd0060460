#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "main_window.h"

namespace quorvel::window::testing {

// A freshly started window, shown and active, as the user first sees it.
inline std::unique_ptr<MainWindow> startWindow() {
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
    return window;
}

template <typename T = QWidget>
T* control(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) qFatal("no control named %s", qPrintable(name));
    return found;
}

// What one message box showed.
struct ShownMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    int buttonCount;
    bool okButton;
    bool modal;
};

// Closes each message box as soon as it opens, as a user pressing OK would,
// and records what it showed.
class MessageBoxCloser : public QObject {
   public:
    MessageBoxCloser() {
        connect(&timer_, &QTimer::timeout, this, &MessageBoxCloser::closeOpenBox);
        timer_.start(5);
    }

    const QList<ShownMessage>& shown() const { return shown_; }

   private:
    void closeOpenBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        shown_.append({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
                       box->button(QMessageBox::Ok) != nullptr, box->isModal()});
        box->button(QMessageBox::Ok)->click();
    }

    QTimer timer_;
    QList<ShownMessage> shown_;
};

}  // namespace quorvel::window::testing
