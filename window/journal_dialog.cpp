/*
 * Lets the user open a journal, type a code and pick one of the examinations stored under it. A
 * change of the code or of the journal leads to showExaminations, which refills the list and
 * shown_ together: row n of the list stands for examination shown_[n] of journal_. Loading turns
 * the row back into an examination through shown_, emits it and closes the dialog.
 */
#include "journal_dialog.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "examination_date.h"
#include "file_question.h"
#include "form_texts.h"
#include "qt_text.h"
#include "sheet_dialog.h"

namespace quorvel::window {
namespace {

namespace words = form::sheet_dialog_texts;

// One examination in the list: its day, the sex, the age.
QString examinationLine(const batch::JournalExamination& examination) {
    // A day that can't be read is shown as the journal has it, so the examination can still be
    // told from the others.
    const auto day = form::readCalendarDay(examination.examinedOn);
    const bool male = examination.entries.scores.sex == Sex::Male;
    return qt(words::examinationLine)
        .replace("{date}", day ? qt(form::dayText(*day)) : qt(examination.examinedOn))
        .replace("{sex}", qt(male ? form::sheet_texts::male : form::sheet_texts::female))
        .replace("{age}", qt(examination.entries.typed[0]).trimmed());
}

}  // namespace

JournalDialog::JournalDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("JournalDialog");
    setWindowTitle(qt(words::journalTitle));
    file_ = new QLabel;
    file_->setObjectName("journalFile");
    file_->setTextFormat(Qt::PlainText);
    file_->setWordWrap(true);
    auto* choose = new QPushButton(qt(words::openJournal));
    choose->setObjectName("journalOpen");
    // Push buttons in a dialog are auto-default, so without this Enter in the code box could press
    // this one and bring up the file question.
    choose->setAutoDefault(false);
    code_ = new QLineEdit;
    code_->setObjectName("journalCode");
    examinations_ = new QListWidget;
    examinations_->setObjectName("journalExaminations");
    auto* buttons = new QDialogButtonBox;
    load_ = buttons->addButton(qt(words::load), QDialogButtonBox::AcceptRole);
    load_->setObjectName("journalLoad");
    load_->setEnabled(false);
    buttons->addButton(qt(words::close), QDialogButtonBox::RejectRole)
        ->setObjectName("journalClose");

    auto* form = new QFormLayout;
    form->addRow(qt(words::code), code_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_);
    layout->addWidget(choose);
    layout->addLayout(form);
    layout->addWidget(examinations_, 1);
    layout->addWidget(buttons);

    connect(choose, &QPushButton::clicked, this, [this] {
        const QString path = askForFile(this, qt(words::openJournal), qt(words::journalFiles),
                                        lastJournal(), FileUse::Open);
        if (!path.isEmpty()) openJournal(path);
    });
    connect(code_, &QLineEdit::textChanged, this, &JournalDialog::showExaminations);
    // The "no examinations" line is a row of the list but has no entry in shown_, so row 0 against
    // a size of 0 keeps the button off. This needs shown_ to be filled before a row is made
    // current.
    connect(examinations_, &QListWidget::currentRowChanged, this,
            [this](int row) { load_->setEnabled(row >= 0 && std::size_t(row) < shown_.size()); });
    // click does nothing on a disabled button, so activating an item obeys the same check as the
    // button.
    connect(examinations_, &QListWidget::itemActivated, load_, &QPushButton::click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const int row = examinations_->currentRow();
        if (!journal_ || row < 0 || std::size_t(row) >= shown_.size()) return;
        // The reference points into journal_, which lives only as long as this dialog, so a
        // receiver that keeps the examination has to copy it.
        emit examinationChosen(journal_->examinations()[shown_[std::size_t(row)]]);
        accept();
    });
    // Comes last, because openJournal writes to the widgets made above. A remembered journal whose
    // file is gone is passed over without a message.
    if (!lastJournal().isEmpty() && QFileInfo::exists(lastJournal())) openJournal(lastJournal());
}

void JournalDialog::openJournal(const QString& path) {
    auto read = batch::readJournal(path.toStdString());
    // The old journal is dropped even when the new one can't be read, so its examinations never
    // stand under the other file's error text.
    journal_.reset();
    if (const auto* problem = std::get_if<std::string>(&read)) {
        file_->setText(qt(*problem));
    } else {
        journal_ = std::move(std::get<batch::Journal>(read));
        file_->setText(QFileInfo(path).fileName());
        // Reached only after a successful read, so an unreadable file never becomes the remembered
        // journal.
        rememberJournal(path);
        QStringList codes;
        for (const std::string& code : journal_->codes()) codes << qt(code);
        // The line edit is the parent and deletes the completer it owned when the next one is set,
        // so opening several journals doesn't pile them up.
        auto* completer = new QCompleter(codes, code_);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        code_->setCompleter(completer);
    }
    showExaminations();
}

void JournalDialog::showExaminations() {
    examinations_->clear();
    shown_.clear();
    const std::string code = code_->text().trimmed().toStdString();
    if (!journal_ || code.empty()) return;
    const auto& all = journal_->examinations();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The whole code has to match, letter case included, although the completer suggests codes
        // by any part and in either case.
        if (all[i].code == code) shown_.push_back(i);
    }
    // The latest first.
    std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
        // An empty optional compares less than any day, so unreadable days sink to the end: 3 May,
        // unreadable, 7 May becomes 7 May, 3 May, unreadable. Equal days keep the journal's order,
        // as the sort is stable.
        return form::readCalendarDay(all[a].examinedOn) > form::readCalendarDay(all[b].examinedOn);
    });
    for (const std::size_t i : shown_) examinations_->addItem(examinationLine(all[i]));
    if (shown_.empty()) {
        examinations_->addItem(qt(words::noExaminations));
        // Without flags the line can be neither selected nor activated.
        examinations_->item(0)->setFlags(Qt::NoItemFlags);
    } else {
        examinations_->setCurrentRow(0);
    }
}

}  // namespace quorvel::window
