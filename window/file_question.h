#pragma once

#include <QString>

class QWidget;

namespace quorvel::window {

// What a file is chosen for: to be read, written anew, or added to (a
// journal, never overwritten, so never a question about replacing it).
enum class FileUse { Open, Save, AddTo };

// Asks for a file in a file dialog (named "fileDialog"), starting at start;
// empty when the user cancels. A name typed without an extension gets suffix.
QString askForFile(QWidget* parent, const QString& caption, const QString& filter,
                   const QString& start, FileUse use, const QString& suffix = {});

}  // namespace quorvel::window
