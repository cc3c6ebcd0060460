/*
 * Runs one modal file dialog, set up by what the file is for, and returns the chosen path or an
 * empty string.
 */
#include "file_question.h"

#include <QFileDialog>

namespace quorvel::window {

QString askForFile(QWidget* parent, const QString& caption, const QString& filter,
                   const QString& start, FileUse use, const QString& suffix) {
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setObjectName("fileDialog");
    dialog.setAcceptMode(use == FileUse::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(use == FileUse::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    // Adding runs in save mode with any file name allowed, so a journal that doesn't exist yet can
    // be named too; only the question about overwriting is dropped.
    if (use == FileUse::AddTo) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!start.isEmpty()) dialog.selectFile(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace quorvel::window
