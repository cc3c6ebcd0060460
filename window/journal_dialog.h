#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "journal_file.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorvel::window {

// «Журнал…»: a journal opened (the last one to begin with), a client found
// by code (typed, with completion), and one of their examinations chosen
// to load into the window.
class JournalDialog : public QDialog {
    Q_OBJECT

   public:
    explicit JournalDialog(QWidget* parent);

    // Reads the journal at path; a journal that cannot be read is said so.
    void openJournal(const QString& path);

   signals:
    void examinationChosen(const quorvel::batch::JournalExamination& examination);

   private:
    void showExaminations();  // of the code typed

    QLabel* file_ = nullptr;
    QLineEdit* code_ = nullptr;
    QListWidget* examinations_ = nullptr;
    QPushButton* load_ = nullptr;
    std::optional<batch::Journal> journal_;
    std::vector<std::size_t> shown_;  // the examinations listed, by their place in the journal
};

}  // namespace quorvel::window
