// Ctrl+P: the result sheet in Qt's print preview, saved from there as a PDF
// as a user would, and read back with poppler's pdftotext.

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "application_style.h"
#include "qt_translation.h"
#include "window_fixture.h"

using namespace quorvel::window;
using namespace quorvel::window::testing;

namespace {

// Answers the print preview as it opens: prints to a PDF file through the
// preview's own print button and the print dialog it shows, as a user who
// chooses to print to a file.
class PreviewPrinter : public QObject {
   public:
    explicit PreviewPrinter(QString path) : path_(std::move(path)) {
        qApp->installEventFilter(this);
    }
    ~PreviewPrinter() override { qApp->removeEventFilter(this); }

    int previews() const { return previews_; }
    // The print dialog's buttons, as it showed them.
    const QStringList& dialogButtons() const { return dialogButtons_; }

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(watched)) {
            ++previews_;
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(path_);
            QMetaObject::invokeMethod(
                preview, [preview] { printAction(preview)->trigger(); }, Qt::QueuedConnection);
        } else if (auto* dialog = qobject_cast<QPrintDialog*>(watched)) {
            for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                dialogButtons_ << button->text();
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        }
        return false;
    }

   private:
    static QAction* printAction(QPrintPreviewDialog* preview) {
        // Qt's own texts are Russian in a Russian locale: the button is «Печать».
        for (QAction* action : preview->findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("Печать")) return action;
        }
        qFatal("the print preview has no print action");
    }

    QString path_;
    int previews_ = 0;
    QStringList dialogButtons_;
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

void pressCtrlP(QWidget* window) {
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT

   private slots:
    void initTestCase() {
        quietOffscreenNoise();
        useWindowStyle();
        useQtTranslation();
    }

    void ctrlPSavesTheSheetOfTheShownResults() {
        QTemporaryDir directory;
        const QString pdf = directory.filePath("sheet.pdf");
        const auto window = startWindow();
        typeEntries(window.get(), "30", "5");
        control<QLineEdit>(window.get(), "B")->setText("5,5");
        control<QRadioButton>(window.get(), "Women")->click();
        control<QPushButton>(window.get(), "Command1")->click();
        // An entry edited after "Ввод" is not what the results came from.
        control<QLineEdit>(window.get(), "Age")->setText("44");

        PreviewPrinter printer(pdf);
        pressCtrlP(window.get());
        QCOMPARE(printer.previews(), 1);
        QVERIFY(QFile::exists(pdf));
        // The print dialog speaks Russian too: no button with a Latin letter.
        QVERIFY2(printer.dialogButtons().contains(QStringLiteral("Отмена")),
                 qPrintable(printer.dialogButtons().join(", ")));
        for (const QString& button : printer.dialogButtons())
            QVERIFY2(!button.contains(QRegularExpression("[A-Za-z]")), qPrintable(button));

        // The sheet's two pages: the profile across the first, the texts going on.
        const QString info = run("pdfinfo", {pdf});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\n")), qPrintable(info));
        QVERIFY(info.contains("595 x 842"));  // A4
        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        for (const QString& expected : {QString("Возраст: 30"), QString("5,5"), QString("женский"),
                                        control<QLineEdit>(window.get(), "Psex")->text(),
                                        QString("\"Романтичность-приземленность\""),
                                        QString("\"Экзальтированность - строгость\"")}) {
            QVERIFY2(text.contains(expected), qPrintable(expected));
        }
        for (const QString& absent :
             {QString("Возраст: 44"), QString("Ввод"), QString("Сброс"), QString("Новая обработка"),
              QString("\"Безмятежность-озабоченность\"")}) {
            QVERIFY2(!text.contains(absent), qPrintable(absent));
        }
    }

    void withNoResultCtrlPDoesNothing() {
        QTemporaryDir directory;
        const QString pdf = directory.filePath("sheet.pdf");
        const auto window = startWindow();
        PreviewPrinter printer(pdf);
        pressCtrlP(window.get());
        QCOMPARE(printer.previews(), 0);

        // Nor once "Новая обработка" has ended the results; "Сброс" keeps them.
        typeEntries(window.get(), "30", "5");
        control<QPushButton>(window.get(), "Command1")->click();
        control<QPushButton>(window.get(), "Command2")->click();
        pressCtrlP(window.get());
        QCOMPARE(printer.previews(), 1);
        control<QPushButton>(window.get(), "Command16")->click();
        pressCtrlP(window.get());
        QCOMPARE(printer.previews(), 1);
    }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
