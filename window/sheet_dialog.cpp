/*
 * Shows a preview of the result sheet beside the fields that complete it, and prints it, saves it
 * as PDF or adds the examination to a journal. takeFields is the hub: it copies the widgets into
 * fields_, derives facts_ from them, looks for earlier examinations in journal_ and refreshes the
 * preview, which calls sheet() to get its text. It runs on each change of a field and at the start
 * of printing, saving and adding. readJournal has to come before it, as it supplies journal_ and
 * journalProblem_.
 */
#include "sheet_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "file_question.h"
#include "form_texts.h"
#include "journal_dialog.h"
#include "journal_file.h"
#include "message_box.h"
#include "pdf_document.h"
#include "pdf_sheet_pages.h"
#include "qt_text.h"
#include "sheet_file_name.h"
#include "sheet_painter.h"

namespace quorvel::window {
namespace {

namespace words = form::sheet_dialog_texts;

// The key is given without its braces: with "name", every {name} in the pattern is replaced.
QString filled(std::string_view pattern, const QString& key, const QString& value) {
    return qt(pattern).replace("{" + key + "}", value);
}

form::CalendarDay calendarDay(const QDate& date) {
    return {date.year(), date.month(), date.day()};
}

// The facts get trimmed text, while fields_ keeps what was typed, spaces included.
std::string text(const QString& value) {
    return value.trimmed().toStdString();
}

}  // namespace

// Empty when no journal has been remembered yet; the callers test for that before they use the
// path.
QString lastJournal() {
    return QSettings("Quorvel", "Quorvel").value("journal").toString();
}

void rememberJournal(const QString& path) {
    QSettings("Quorvel", "Quorvel").setValue("journal", path);
}

SheetDialog::SheetDialog(const ScoredEntries& subject, SheetFields& fields, QWidget* parent)
    : QDialog(parent), subject_(subject), fields_(fields) {
    setObjectName("SheetDialog");
    setWindowTitle(qt(words::title));
    // The preview is built on this printer, so the page is set up before buildControls creates it.
    sheet::useSheetPage(printer_);
    buildControls();
    readJournal();
    takeFields();
}

void SheetDialog::buildControls() {
    auto* fieldsForm = new QFormLayout;
    code_ = new QLineEdit(fields_.code);
    code_->setObjectName("sheetCode");
    date_ = new QDateEdit(fields_.examinedOn);
    date_->setObjectName("sheetDate");
    date_->setCalendarPopup(true);
    date_->setDisplayFormat("dd.MM.yyyy");
    form_ = new QComboBox;
    form_->setObjectName("sheetForm");
    form_->addItems({"", "A", "B"});
    form_->setCurrentText(fields_.form);
    examiner_ = new QLineEdit(fields_.examiner);
    examiner_->setObjectName("sheetExaminer");
    texts_ = new QCheckBox(qt(form::sheet_texts::interpretations));
    texts_->setObjectName("sheetTexts");
    texts_->setChecked(fields_.withTexts);
    fieldsForm->addRow(qt(form::sheet_texts::personLine) + ":", code_);
    fieldsForm->addRow(qt(form::sheet_texts::examinedOnLine) + ":", date_);
    fieldsForm->addRow(qt(form::sheet_texts::formLine) + ":", form_);
    fieldsForm->addRow(qt(form::sheet_texts::examinerLine) + ":", examiner_);
    fieldsForm->addRow(texts_);

    preview_ = new QPrintPreviewWidget(&printer_, this);
    preview_->setObjectName("sheetPreview");
    preview_->setMinimumSize(420, 560);
    // The preview asks for painting both when it is refreshed and when it prints, so screen and
    // paper share this code. A failure can't be returned through the signal, so it is left in
    // printProblem_ for print to find.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* target) {
        sheet::SheetPainter painter(*target);
        if (!painter.add(sheet()) || !painter.finish()) printProblem_ = painter.problem();
    });
    status_ = new QLabel;
    status_->setObjectName("sheetStatus");
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox;
    // The action role keeps the dialog open after a click, and without auto-default Enter in a
    // field doesn't start printing or saving.
    const auto button = [&](std::string_view caption, const char* name, auto slot) {
        QPushButton* made = buttons->addButton(qt(caption), QDialogButtonBox::ActionRole);
        made->setObjectName(name);
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, slot);
    };
    button(words::print, "sheetPrint", &SheetDialog::print);
    button(words::savePdf, "sheetSavePdf", &SheetDialog::savePdf);
    button(words::toJournal, "sheetToJournal", &SheetDialog::addToJournal);
    button(words::journal, "sheetJournal", &SheetDialog::openJournal);
    QPushButton* close = buttons->addButton(qt(words::close), QDialogButtonBox::RejectRole);
    close->setObjectName("sheetClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addLayout(fieldsForm);
    side->addWidget(status_);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(side);
    top->addWidget(preview_, 1);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top, 1);
    whole->addWidget(buttons);

    // The signals are connected last, after the widgets have their first values, so filling them
    // doesn't set off takeFields halfway through. The text lines report when editing is finished,
    // not at each key, which spares a journal search and a repaint per letter.
    for (QLineEdit* line : {code_, examiner_})
        connect(line, &QLineEdit::editingFinished, this, &SheetDialog::takeFields);
    connect(date_, &QDateEdit::dateChanged, this, &SheetDialog::takeFields);
    connect(form_, &QComboBox::currentTextChanged, this, &SheetDialog::takeFields);
    connect(texts_, &QCheckBox::toggled, this, &SheetDialog::takeFields);
}

void SheetDialog::readJournal() {
    // Both are emptied first, so that afterwards at most one is set: the journal, or the reason it
    // can't be read. With no remembered path, or a file that isn't there, both stay empty and the
    // dialog works without a history.
    journal_.reset();
    journalProblem_.clear();
    const QString path = lastJournal();
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    auto read = batch::readJournal(path.toStdString());
    if (auto* problem = std::get_if<std::string>(&read))
        journalProblem_ = qt(*problem);
    else
        journal_ = std::move(std::get<batch::Journal>(read));
}

void SheetDialog::takeFields() {
    fields_ = {code_->text(), date_->date(), form_->currentText(), examiner_->text(),
               texts_->isChecked()};
    const std::string examinedOn = form::dayText(calendarDay(fields_.examinedOn));
    // Assigned as a whole, which also empties the earlier examinations, so none found for a
    // previous code stay on the sheet.
    facts_ = {.madeOn = form::dayText(calendarDay(QDate::currentDate())),
              .personId = text(fields_.code),
              .examinedOn = examinedOn,
              .form = text(fields_.form),
              .examiner = text(fields_.examiner),
              .withTexts = fields_.withTexts};
    QString said = journalProblem_;
    // Without a code there is nobody to look for, and only a problem from reading the journal is
    // shown.
    if (journal_ && !facts_.personId.empty()) {
        batch::Journal::Earlier earlier =
            journal_->earlierThan(facts_.personId, examinedOn, subject_);
        const QString name = QFileInfo(lastJournal()).fileName();
        if (!earlier.problem.empty())
            said = filled(words::noHistory, "problem", qt(earlier.problem));
        else if (!earlier.examinations.empty())
            said = filled(words::earlierShown, "name", name)
                       .replace("{count}", QString::number(earlier.examinations.size()));
        // Moved only after the status line above has taken the count from it.
        facts_.earlier = std::move(earlier.examinations);
    }
    status_->setText(said);
    // Comes last, because the repaint reads facts_ through sheet().
    preview_->updatePreview();
}

// Composed anew at each call from the current facts, so the preview, the print and the PDF get the
// same text.
std::string SheetDialog::sheet() const {
    return sheet::resultSheet(subject_, facts_);
}

void SheetDialog::print() {
    // Takes in a field that is still being edited, and renews the day the sheet is made on if the
    // dialog has been open past midnight.
    takeFields();
    QPrintDialog dialog(&printer_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Refreshing the preview may have left a problem here; emptied now, it can only hold one from
    // the printing that follows.
    printProblem_.clear();
    preview_->print();
    if (!printProblem_.isEmpty()) showMessage(this, printProblem_);
}

void SheetDialog::savePdf() {
    takeFields();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = qt(form::sheetFileName(facts_.personId, calendarDay(fields_.examinedOn)));
    const QString path = askForFile(this, qt(words::savePdf), qt(words::pdfFiles),
                                    documents + "/" + name, FileUse::Save, "pdf");
    if (path.isEmpty()) return;
    // Written beside the old file and put in its place only when whole.
    QSaveFile file(path);
    // written carries success through opening, painting, finishing and committing; once it is
    // false, the later steps that depend on it are skipped. problem keeps the reason of the step
    // that failed.
    bool written = file.open(QIODevice::WriteOnly);
    QString problem = file.errorString();
    if (written) {
        // The PDF quorvel-score writes of the same sheet.
        sheet::PdfFaces faces;
        sheet::PdfSheetPages painting(faces);
        std::vector<std::string> pages;
        written = painting.paint(sheet(), pages);
        problem = painting.problem();
        sheet::PdfDocument document(
            [&file](std::string_view bytes) {
                // A partial write counts as a failure too, not only the -1 of an error.
                return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
            },
            form::programTitle);
        for (const std::string& page : pages) document.addPage(page);
        // The document can be finished only after the last page is added, and is not finished at
        // all when painting failed.
        if (written && !document.finish(faces, painting.shown())) {
            written = false;
            problem = file.errorString();
        }
    }
    // Up to this call a file already at the path is untouched; commit puts the new one in its
    // place.
    if (written) written = file.commit();
    if (!written) {
        file.cancelWriting();
        // A step may fail without leaving a text in problem, as commit does; the file's own error
        // is shown then.
        showMessage(this, path + ": " + (problem.isEmpty() ? file.errorString() : problem));
        return;
    }
    // Set after takeFields, which writes the status line itself and would wipe this message.
    status_->setText(filled(words::savedPdf, "name", QFileInfo(path).fileName()));
}

void SheetDialog::addToJournal() {
    takeFields();
    // The question starts at the remembered journal, or else at a .csv file in the documents
    // folder named after the journal's title.
    const QString start =
        lastJournal().isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" +
                  qt(words::journalTitle) + ".csv"
            : lastJournal();
    const QString path = askForFile(this, qt(words::toJournal), qt(words::journalFiles), start,
                                    FileUse::AddTo, "csv");
    if (path.isEmpty()) return;
    // The journal kept until now is gone (a drive not there, say): a new one
    // in its place would pass for it, so none is begun unasked.
    if (path == lastJournal() && !QFileInfo::exists(path)) {
        showMessage(this, path + ": " + qt(words::journalGone));
        return;
    }
    // The row takes its fields from facts_, trimmed and refreshed by takeFields above. An empty
    // string in return means it was added.
    const std::string problem =
        batch::appendToJournal(path.toStdString(), {.code = facts_.personId,
                                                    .examinedOn = facts_.examinedOn,
                                                    .form = facts_.form,
                                                    .examiner = facts_.examiner,
                                                    .entries = subject_});
    if (!problem.empty()) {
        showMessage(this, qt(problem));
        return;
    }
    // The order matters: readJournal finds the file through the remembered path, takeFields then
    // searches the journal with the new row in it, and the status is set last, since takeFields
    // overwrites it.
    rememberJournal(path);
    readJournal();
    takeFields();
    status_->setText(filled(words::added, "name", QFileInfo(path).fileName()));
}

void SheetDialog::openJournal() {
    JournalDialog dialog(this);
    connect(&dialog, &JournalDialog::examinationChosen, this, [this](const auto& examination) {
        // The examination is passed on while the journal dialog that owns it is still alive. Then
        // this dialog closes, and the journal dialog closes itself once the signal returns, so the
        // user is back at the main window.
        emit examinationChosen(examination);
        accept();
    });
    dialog.exec();
}

}  // namespace quorvel::window
