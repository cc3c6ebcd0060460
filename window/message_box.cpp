#include "message_box.h"

#include <QMessageBox>

#include "form_texts.h"
#include "qt_text.h"

namespace quorvel::window {

void showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, qt(form::programTitle), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // entry texts never turn into markup
    box.exec();
    // Hand the keyboard back to the window even where no window manager
    // does it, so the focus that the caller sets next is where typing goes.
    if (parent) parent->activateWindow();
}

}  // namespace quorvel::window
