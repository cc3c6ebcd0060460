#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "main_window.h"

namespace quorvel::window::testing {

// The offscreen platform warns each time a window with a fixed size (every
// message box) is shown; the rest of the messages go on to Qt Test.
inline void quietOffscreenNoise() {
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message == "This plugin does not support propagateSizeHints()") return;
            next(type, context, message);
        });
}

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

// The seventeen entry boxes and the thirteen result boxes, in the window's order.
inline const QStringList entryNames = {"Age", "A", "B", "C", "E",  "F",  "G",  "H", "I",
                                       "L",   "M", "N", "O", "Q1", "Q2", "Q3", "Q4"};
inline const QStringList resultNames = {"FM1", "FM2", "FM3", "FM4", "FM5", "FM6", "FW1",
                                        "FW2", "FW3", "FW4", "FW5", "FW6", "Psex"};

// The texts of the named boxes.
inline QStringList texts(QWidget* window, const QStringList& names) {
    QStringList result;
    for (const QString& name : names) result << control<QLineEdit>(window, name)->text();
    return result;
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
    MessageBoxCloser() { qApp->installEventFilter(this); }
    ~MessageBoxCloser() override { qApp->removeEventFilter(this); }

    const QList<ShownMessage>& shown() const { return shown_; }

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            shown_.append({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
                           box->button(QMessageBox::Ok) != nullptr, box->isModal()});
            // Pressed from inside the box's own event loop, once it runs.
            QMetaObject::invokeMethod(
                box, [box] { box->button(QMessageBox::Ok)->click(); }, Qt::QueuedConnection);
        }
        return false;
    }

   private:
    QList<ShownMessage> shown_;
};

}  // namespace quorvel::window::testing
