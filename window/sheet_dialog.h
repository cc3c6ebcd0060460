#pragma once

#include <QDate>
#include <QDialog>
#include <QPrinter>
#include <QString>
#include <optional>
#include <string>

#include "journal_reading.h"
#include "result_sheet.h"
#include "scored_entries.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;

namespace quorvel::window {

// Who and when, as the sheet's dialog keeps them from one opening to the
// next (a new person, «Новая обработка», starts them again).
struct SheetFields {
    QString code = {};
    QDate examinedOn = QDate::currentDate();
    QString form = {};  // "", "A" or "B"
    QString examiner = {};
    bool withTexts = true;
};

// Where the last journal is, the one thing the window remembers.
QString lastJournal();
void rememberJournal(const QString& path);

// «Лист результатов»: the fields, the sheet they make in a preview, and
// the ways out of it (printed, a PDF, a row of the journal). Earlier
// examinations of the code in the last journal stand on the sheet.
class SheetDialog : public QDialog {
    Q_OBJECT

   public:
    SheetDialog(const ScoredEntries& subject, SheetFields& fields, QWidget* parent);

    // The sheet as the fields stand, as SVG.
    std::string sheet() const;
    // What it previews and prints on (the print dialog sets it up).
    QPrinter& printer() { return printer_; }

   signals:
    // An examination chosen in the journal, to load into the window.
    void examinationChosen(const quorvel::batch::JournalExamination& examination);

   private:
    void buildControls();
    void takeFields();  // the controls into the fields, and the sheet anew
    void readJournal();
    void print();
    void savePdf();
    void addToJournal();
    void openJournal();

    const ScoredEntries& subject_;
    SheetFields& fields_;
    QLineEdit* code_ = nullptr;
    QDateEdit* date_ = nullptr;
    QComboBox* form_ = nullptr;
    QLineEdit* examiner_ = nullptr;
    QCheckBox* texts_ = nullptr;
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QPrinter printer_{QPrinter::HighResolution};
    std::optional<batch::Journal> journal_;  // the last journal, as read
    QString journalProblem_;
    QString printProblem_;  // why the last painting failed
    sheet::SheetFacts facts_;
};

}  // namespace quorvel::window
