// «Лист результатов» (Ctrl+P and the menu item): who and when on the sheet,
// printed and saved as PDF, the examination added to a journal and loaded
// back, a retest's sheet from the journal; and Ctrl+Z after "Сброс". Driven
// as a user would, the PDFs read back with poppler's pdftotext.

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

#include "application_style.h"
#include "journal_dialog.h"
#include "qt_translation.h"
#include "sheet_dialog.h"
#include "window_fixture.h"

using namespace quorvel::window;
using namespace quorvel::window::testing;

namespace {

// Answers each dialog of a kind as it opens, from inside its own event loop,
// as a user would; counts them.
class DialogAnswers : public QObject {
   public:
    DialogAnswers() { qApp->installEventFilter(this); }
    ~DialogAnswers() override { qApp->removeEventFilter(this); }

    template <typename Dialog>
    void on(std::function<void(Dialog*)> answer) {
        answers_.push_back([answer](QObject* watched) {
            auto* dialog = qobject_cast<Dialog*>(watched);
            if (!dialog) return false;
            QMetaObject::invokeMethod(
                dialog, [dialog, answer] { answer(dialog); }, Qt::QueuedConnection);
            return true;
        });
    }
    int shown() const { return shown_; }

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        for (const auto& answer : answers_) {
            if (answer(watched)) {
                ++shown_;
                break;
            }
        }
        return false;
    }

   private:
    std::vector<std::function<bool(QObject*)>> answers_;
    int shown_ = 0;
};

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return QString::fromUtf8(process.readAllStandardOutput());
}

void typeEntries(QWidget* window, const QString& age, const QString& factor) {
    control<QLineEdit>(window, "Age")->setText(age);
    for (int i = 1; i < entryNames.size(); ++i)
        control<QLineEdit>(window, entryNames[i])->setText(factor);
}

void enter(QWidget* window) {
    control<QPushButton>(window, "Command1")->click();
}

// Ctrl+P once the window has the keyboard again (a dialog that has just
// closed hands it back a moment later).
void pressCtrlP(QWidget* window) {
    if (!QTest::qWaitForWindowActive(window)) qWarning("the window is not active");
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
}

// Fills the sheet dialog's fields as a user types them.
void fillFields(QDialog* dialog, const QString& code, const QDate& day, const QString& form,
                const QString& examiner, bool withTexts = true) {
    for (const auto& [name, value] : {std::pair{"sheetCode", code}, {"sheetExaminer", examiner}}) {
        auto* line = control<QLineEdit>(dialog, name);
        line->setText(value);
        emit line->editingFinished();
    }
    control<QDateEdit>(dialog, "sheetDate")->setDate(day);
    control<QComboBox>(dialog, "sheetForm")->setCurrentText(form);
    control<QCheckBox>(dialog, "sheetTexts")->setChecked(withTexts);
}

void click(QWidget* dialog, const char* name) {
    control<QPushButton>(dialog, name)->click();
}

// The file dialog answered with a path, once the name it offered is noted.
std::function<void(QFileDialog*)> chooseFile(const QString& path, QString* offered = nullptr) {
    return [path, offered](QFileDialog* dialog) {
        if (offered && !dialog->selectedFiles().isEmpty())
            *offered = QFileInfo(dialog->selectedFiles().first()).fileName();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    };
}

// The parts of a book that differ from an earlier copy of it, as Python lists them.
QString changedParts(const QString& before, const QString& after) {
    return run("/usr/bin/python3",
               {"-c",
                "import sys, zipfile\n"
                "old, new = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])\n"
                "print([n for n in new.namelist() if n not in old.namelist() or "
                "old.read(n) != new.read(n)])",
                before, after});
}

// How many rows a book's first sheet has and its last, as openpyxl reads
// it (an .ods through LibreOffice's .xlsx of it).
QString rowsOf(const QString& book) {
    return run("/usr/bin/python3",
               {"-c",
                "import pathlib, subprocess, sys, tempfile, openpyxl\n"
                "path = sys.argv[1]\n"
                "if path.endswith('.ods'):\n"
                "    out = tempfile.mkdtemp()\n"
                "    subprocess.run(['soffice', f'-env:UserInstallation=file://{out}/p', "
                "'--headless', '--convert-to', 'xlsx', '--outdir', out, path], check=True, "
                "capture_output=True)\n"
                "    path = str(pathlib.Path(out) / (pathlib.Path(path).stem + '.xlsx'))\n"
                "rows = list(openpyxl.load_workbook(path).active.iter_rows(values_only=True))\n"
                "print(len(rows), repr(rows[-1]))",
                book});
}

// The row a journal book holds for the window's result, every factor 5,
// as rowsOf gives it: its own columns, the sex, the entries, the results
// the window shows (a journal made by the program has all twelve scales).
QString expectedRow(QWidget* window, const QString& code, const QString& day, const QString& form,
                    const QString& examiner) {
    const bool woman = control<QRadioButton>(window, "Women")->isChecked();
    QString row = "('" + code + "', '" + day + "', ";
    if (!form.isEmpty()) row += "'" + form + "', '" + examiner + "', ";
    row += QString(woman ? "'женский'" : "'мужской'") + ", 30, " + QString("5, ").repeated(16);
    if (form.isEmpty()) {  // a journal with FW1 and Psex alone
        row += control<QLineEdit>(window, "FW1")->text();
    } else {
        QStringList scales;
        for (const char* name : {"FM1", "FM2", "FM3", "FM4", "FM5", "FM6"})
            scales << (woman ? "None" : control<QLineEdit>(window, name)->text());
        for (const char* name : {"FW1", "FW2", "FW3", "FW4", "FW5", "FW6"})
            scales << (woman ? control<QLineEdit>(window, name)->text() : "None");
        row += scales.join(", ");
    }
    return row + ", '" + control<QLineEdit>(window, "Psex")->text() + "')\n";
}

int pdfPages(const QString& pdf) {
    const QString info = run("pdfinfo", {pdf});
    const auto match = QRegularExpression("Pages:\\s+(\\d+)\\n").match(info);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

}  // namespace

class SheetDialogTest : public QObject {
    Q_OBJECT

   private slots:
    void initTestCase() {
        quietOffscreenNoise();
        useWindowStyle();
        useQtTranslation();
        QVERIFY(settings_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path());
    }
    void init() { rememberJournal({}); }

    // The fields to the sheet, printed through the system's print dialog.
    void ctrlPPrintsTheSheetWithTheFields() {
        QTemporaryDir directory;
        const QString pdf = directory.filePath("printed.pdf");
        const auto window = startWindow();
        typeEntries(window.get(), "30", "5");
        control<QLineEdit>(window.get(), "B")->setText("5,5");
        control<QRadioButton>(window.get(), "Women")->click();
        enter(window.get());
        // An entry edited after "Ввод" is not what the results came from.
        control<QLineEdit>(window.get(), "Age")->setText("44");

        QStringList printButtons;
        DialogAnswers answers;
        answers.on<QPrintDialog>([&](QPrintDialog* dialog) {
            for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                printButtons << button->text();
            dialog->accept();
        });
        MessageBoxCloser closer;
        answers.on<SheetDialog>([&](SheetDialog* dialog) {
            // Printing to a file, as a user who picks it in the print dialog.
            dialog->printer().setOutputFormat(QPrinter::PdfFormat);
            dialog->printer().setOutputFileName(pdf);
            fillFields(dialog, "2026-017 <Иванова>", QDate(2026, 12, 20), "B", "Петрова Е. В.");
            click(dialog, "sheetPrint");
            dialog->reject();
        });
        pressCtrlP(window.get());
        QCOMPARE(answers.shown(), 2);
        QCOMPARE(closer.shown().size(), 0);
        // The print dialog speaks Russian too: no button with a Latin letter.
        QVERIFY2(printButtons.contains(QStringLiteral("Отмена")),
                 qPrintable(printButtons.join(", ")));
        for (const QString& button : printButtons)
            QVERIFY2(!button.contains(QRegularExpression("[A-Za-z]")), qPrintable(button));

        QCOMPARE(pdfPages(pdf), 2);
        QVERIFY(run("pdfinfo", {pdf}).contains("595 x 842"));  // A4
        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        for (const QString& expected :
             {QString("Возраст: 30"), QString("5,5"), QString("женский"),
              QString("2026-017 <Иванова>"), QString("20.12.2026"), QString("Форма: B"),
              QString("Психолог: Петрова Е. В."), control<QLineEdit>(window.get(), "Psex")->text(),
              QString("\"Романтичность-приземленность\"")}) {
            QVERIFY2(text.contains(expected), qPrintable(expected));
        }
        for (const QString& absent : {QString("Возраст: 44"), QString("Ввод"), QString("Сброс"),
                                      QString("\"Безмятежность-озабоченность\"")}) {
            QVERIFY2(!text.contains(absent), qPrintable(absent));
        }
    }

    // Ctrl+P and the menu item open the same dialog; with no result, a line
    // saying that the sheet needs "Ввод" first.
    void theMenuItemAndCtrlPNeedAResult() {
        const auto window = startWindow();
        QAction* item = window->menuBar()->findChild<QAction*>("ResultSheet");
        QVERIFY(item);
        QCOMPARE(item->text(), QString("Лист результатов"));
        int dialogs = 0;
        DialogAnswers answers;
        answers.on<SheetDialog>([&](SheetDialog* dialog) {
            ++dialogs;
            dialog->reject();
        });
        MessageBoxCloser closer;
        const QString needsEnter =
            "Лист результатов составляется по результатам: сначала нажмите «Ввод».";
        const auto both = [&] {
            pressCtrlP(window.get());
            item->trigger();
        };
        both();
        QCOMPARE(dialogs, 0);
        QCOMPARE(closer.shown().size(), 2);
        QCOMPARE(closer.shown()[0].text, needsEnter);
        // "Сброс" keeps the results and so the sheet; "Новая обработка" ends both.
        typeEntries(window.get(), "30", "5");
        enter(window.get());
        control<QPushButton>(window.get(), "Command2")->click();
        both();
        QCOMPARE(dialogs, 2);
        control<QPushButton>(window.get(), "Command16")->click();
        both();
        QCOMPARE(dialogs, 2);
        QCOMPARE(closer.shown().size(), 4);
    }

    // «Сохранить PDF…»: the name from the code and the day; without the
    // interpretation texts the sheet is one page.
    void savePdfOffersTheCodeAndTheDay() {
        QTemporaryDir directory;
        const QString pdf = directory.filePath("saved.pdf");
        const auto window = startWindow();
        typeEntries(window.get(), "30", "5");
        enter(window.get());
        QString offered;
        DialogAnswers answers;
        answers.on<QFileDialog>(chooseFile(pdf, &offered));
        answers.on<SheetDialog>([](SheetDialog* dialog) {
            fillFields(dialog, "2026-017", QDate(2026, 12, 24), "", "", false);
            click(dialog, "sheetSavePdf");
            QVERIFY(control<QLabel>(dialog, "sheetStatus")->text().contains("saved.pdf"));
            dialog->reject();
        });
        pressCtrlP(window.get());
        QCOMPARE(offered, QString("2026-017 2026-12-24.pdf"));
        QCOMPARE(pdfPages(pdf), 1);
        QVERIFY(run("pdfinfo", {pdf}).contains("595 x 842"));  // A4
        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.contains("2026-017"));
        QVERIFY(!text.contains("Пояснения к шкалам"));
        // The sheet's two weights, each embedded once, as quorvel-score embeds them.
        const QStringList fonts = run("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(fonts.size(), 2);
        for (const QString& font : fonts) {
            QVERIFY2(font.contains("PTSans"), qPrintable(font));
            const QStringList columns = font.split(' ', Qt::SkipEmptyParts);
            QVERIFY2(columns.size() >= 5 && columns[columns.size() - 5] == "yes", qPrintable(font));
        }
    }

    // «В журнал…» adds the examination; a year later the journal gives the
    // retest's sheet its earlier examination, and «Журнал…» loads it back.
    void theJournalKeepsTheExaminationForARetest() {
        QTemporaryDir directory;
        const QString journal = directory.filePath("журнал.csv");
        const auto window = startWindow();
        typeEntries(window.get(), "30", "4");
        control<QRadioButton>(window.get(), "Women")->click();
        enter(window.get());
        {
            DialogAnswers answers;
            answers.on<QFileDialog>(chooseFile(journal));
            answers.on<SheetDialog>([](SheetDialog* dialog) {
                fillFields(dialog, "K-7", QDate(2025, 12, 1), "A", "Петрова");
                click(dialog, "sheetToJournal");
                QCOMPARE(control<QLabel>(dialog, "sheetStatus")->text(),
                         QString("Обследование добавлено в журнал «журнал.csv»."));
                dialog->reject();
            });
            pressCtrlP(window.get());
        }
        QCOMPARE(lastJournal(), journal);
        QFile file(journal);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString bytes = QString::fromUtf8(file.readAll());
        QVERIFY2(bytes.contains("\r\nK-7;01.12.2025;A;Петрова;женский;30;4;4;"), qPrintable(bytes));

        // A year later: new entries, the same code.
        control<QPushButton>(window.get(), "Command16")->click();
        typeEntries(window.get(), "31", "6");
        control<QRadioButton>(window.get(), "Women")->click();
        enter(window.get());
        std::string retest;
        QString status;
        {
            DialogAnswers later;
            later.on<SheetDialog>([&](SheetDialog* dialog) {
                fillFields(dialog, "K-7", QDate(2026, 12, 1), "A", "Петрова");
                retest = dialog->sheet();
                status = control<QLabel>(dialog, "sheetStatus")->text();
                dialog->reject();
            });
            pressCtrlP(window.get());
        }
        QCOMPARE(status, QString("Из журнала «журнал.csv» на листе прежних обследований: 1."));
        QVERIFY(retest.find("id=\"earlier-profile-1\"") != std::string::npos);
        QVERIFY(retest.find(">01.12.2025</text>") != std::string::npos);

        // «Журнал…»: the code found, its examination loaded into the window.
        control<QPushButton>(window.get(), "Command16")->click();
        typeEntries(window.get(), "40", "9");
        enter(window.get());
        QStringList listed;
        DialogAnswers loading;
        loading.on<JournalDialog>([&](JournalDialog* dialog) {
            control<QLineEdit>(dialog, "journalCode")->setText("K-7");
            auto* list = control<QListWidget>(dialog, "journalExaminations");
            for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
            click(dialog, "journalLoad");
        });
        loading.on<SheetDialog>([](SheetDialog* dialog) { click(dialog, "sheetJournal"); });
        pressCtrlP(window.get());
        QCOMPARE(listed, QStringList{"01.12.2025: женский, возраст 30"});
        QCOMPARE(texts(window.get(), entryNames),
                 QStringList({"30", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4",
                              "4", "4", "4"}));
        QVERIFY(control<QRadioButton>(window.get(), "Women")->isChecked());
        // The results wait for "Ввод", as always.
        QVERIFY(control<QLineEdit>(window.get(), "FM1")->text() != QString());
    }

    // A journal that cannot take the row: its message, the journal as it was.
    void aJournalThatCannotTakeTheRowIsSaidSo() {
        QTemporaryDir directory;
        const QString journal = directory.filePath("other.csv");
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name;age\nx;30\n");
        file.close();
        const auto window = startWindow();
        typeEntries(window.get(), "30", "5");
        enter(window.get());
        MessageBoxCloser closer;
        {
            DialogAnswers answers;
            answers.on<QFileDialog>(chooseFile(journal));
            answers.on<SheetDialog>([](SheetDialog* dialog) {
                click(dialog, "sheetToJournal");
                dialog->reject();
            });
            pressCtrlP(window.get());
        }
        QCOMPARE(closer.shown().size(), 1);
        QVERIFY2(closer.shown()[0].text.contains("нет столбцов"),
                 qPrintable(closer.shown()[0].text));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("name;age\nx;30\n"));
        QCOMPARE(lastJournal(), QString());

        // The journal kept until now has vanished: no new one in its place.
        const QString gone = directory.filePath("gone.csv");
        rememberJournal(gone);
        DialogAnswers again;
        again.on<QFileDialog>(chooseFile(gone));
        again.on<SheetDialog>([](SheetDialog* dialog) {
            click(dialog, "sheetToJournal");
            dialog->reject();
        });
        pressCtrlP(window.get());
        QCOMPARE(closer.shown().size(), 2);
        QCOMPARE(closer.shown()[1].text,
                 gone +
                     ": журнал не найден; строка не добавлена (чтобы начать новый журнал, "
                     "выберите другое имя)");
        QVERIFY(!QFile::exists(gone));
    }

    // A journal kept as a book (openpyxl's .xlsx, its days date cells, and
    // LibreOffice's .ods of it) gives the retest its history and «Журнал…»
    // its examinations, and takes the row after its last one: only the
    // sheet's part changes, and the book reopens with the row's cells.
    void aJournalKeptAsABookTakesTheRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("ods") << "ods";
    }
    void aJournalKeptAsABookTakesTheRow() {
        QFETCH(QString, kind);
        QTemporaryDir directory;
        const QString made = directory.filePath("made.xlsx");
        run("/usr/bin/python3",
            {"-c",
             "import datetime, sys, openpyxl\n"
             "book = openpyxl.Workbook(); sheet = book.active\n"
             "sheet.append(['Шифр', 'Дата обследования', 'Пол', 'Возраст'] + "
             "'A B C E F G H I L M N O Q1 Q2 Q3 Q4'.split() + ['FW1', 'Psex'])\n"
             "sheet.append(['K-9', datetime.date(2025, 3, 4), 'ж', 29] + [3] * 16)\n"
             "book.save(sys.argv[1])",
             made});
        const QString before = directory.filePath("before." + kind);
        if (kind == "ods") {
            run("soffice",
                {"-env:UserInstallation=file://" + directory.filePath("profile"), "--headless",
                 "--convert-to", "ods", "--outdir", directory.path(), made});
            QVERIFY(QFile::rename(directory.filePath("made.ods"), before));
        } else {
            QVERIFY(QFile::copy(made, before));
        }
        const QString book = directory.filePath("журнал." + kind);
        QVERIFY(QFile::copy(before, book));
        rememberJournal(book);
        const auto window = startWindow();
        typeEntries(window.get(), "30", "5");
        control<QRadioButton>(window.get(), "Women")->click();
        enter(window.get());
        QString status, added;
        QStringList listed;
        MessageBoxCloser closer;
        DialogAnswers answers;
        answers.on<QFileDialog>(chooseFile(book));
        answers.on<JournalDialog>([&](JournalDialog* dialog) {
            control<QLineEdit>(dialog, "journalCode")->setText("K-9");
            auto* list = control<QListWidget>(dialog, "journalExaminations");
            for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
            dialog->reject();
        });
        answers.on<SheetDialog>([&](SheetDialog* dialog) {
            fillFields(dialog, "K-9", QDate(2026, 3, 4), "", "");
            status = control<QLabel>(dialog, "sheetStatus")->text();
            click(dialog, "sheetJournal");
            click(dialog, "sheetToJournal");
            added = control<QLabel>(dialog, "sheetStatus")->text();
            dialog->reject();
        });
        pressCtrlP(window.get());
        QCOMPARE(closer.shown().size(), 0);
        QCOMPARE(status, "Из журнала «журнал." + kind + "» на листе прежних обследований: 1.");
        QCOMPARE(listed, QStringList{"04.03.2025: женский, возраст 29"});
        QCOMPARE(added, "Обследование добавлено в журнал «журнал." + kind + "».");

        const QString part = kind == "ods" ? "content.xml" : "xl/worksheets/sheet1.xml";
        QCOMPARE(changedParts(before, book), "['" + part + "']\n");
        QCOMPARE(rowsOf(book), "3 " + expectedRow(window.get(), "K-9", "04.03.2026", "", ""));
    }

    // A new journal named .xlsx or .ods is that book: the header and the row.
    void aNewJournalNamedAsABookIsThatBook_data() { aJournalKeptAsABookTakesTheRow_data(); }
    void aNewJournalNamedAsABookIsThatBook() {
        QFETCH(QString, kind);
        QTemporaryDir directory;
        const QString book = directory.filePath("новый." + kind);
        const auto window = startWindow();
        typeEntries(window.get(), "30", "5");
        enter(window.get());
        DialogAnswers answers;
        answers.on<QFileDialog>(chooseFile(book));
        answers.on<SheetDialog>([&](SheetDialog* dialog) {
            fillFields(dialog, "N-1", QDate(2026, 12, 24), "B", "Петрова");
            click(dialog, "sheetToJournal");
            dialog->reject();
        });
        pressCtrlP(window.get());
        QCOMPARE(rowsOf(book),
                 "2 " + expectedRow(window.get(), "N-1", "24.12.2026", "B", "Петрова"));
    }

    // Ctrl+Z right after "Сброс" or Esc brings the entries (and the sex) back
    // once; after anything typed, nothing.
    void ctrlZBringsBackWhatSbrosCleared() {
        const auto window = startWindow();
        const QStringList typed = {"30", "5", "6", "7", "5", "5", "5", "5", "5",
                                   "5",  "5", "5", "5", "5", "5", "5", "5"};
        const auto fill = [&] {
            for (int i = 0; i < entryNames.size(); ++i)
                control<QLineEdit>(window.get(), entryNames[i])->setText(typed[i]);
            control<QRadioButton>(window.get(), "Women")->click();
        };
        const auto ctrlZ = [&] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        };
        const QStringList empty(entryNames.size(), QString());
        for (const bool escape : {false, true}) {
            fill();
            if (escape)
                QTest::keyClick(control(window.get(), "C"), Qt::Key_Escape);
            else
                control<QPushButton>(window.get(), "Command2")->click();
            QCOMPARE(texts(window.get(), entryNames), empty);
            ctrlZ();
            QCOMPARE(texts(window.get(), entryNames), typed);
            QVERIFY(control<QRadioButton>(window.get(), "Women")->isChecked());
            ctrlZ();  // once only
            QCOMPARE(texts(window.get(), entryNames), typed);
        }
        control<QPushButton>(window.get(), "Command2")->click();
        QTest::keyClicks(control(window.get(), "Age"), "4");
        control(window.get(), "Man")->setFocus();
        ctrlZ();
        QCOMPARE(texts(window.get(), {"Age", "A"}), QStringList({"4", ""}));
    }

   private:
    QTemporaryDir settings_;
};

QTEST_MAIN(SheetDialogTest)
#include "sheet_dialog_test.moc"
