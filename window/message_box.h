#pragma once

class QString;
class QWidget;

namespace quorvel::window {

// Shows text in a modal message box titled with the program's title, with a
// single OK button and no icon, and waits until the user closes it.
void showMessage(QWidget* parent, const QString& text);

}  // namespace quorvel::window
