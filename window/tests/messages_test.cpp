// The "?" buttons and the two menu items: fixed texts in message boxes.

#include <QAction>
#include <QMenuBar>
#include <QTimer>
#include <optional>

#include "application_style.h"
#include "form_texts.h"
#include "qt_text.h"
#include "window_fixture.h"

using namespace quorvel::window;
using namespace quorvel::window::testing;

namespace {

// Ties a button's object name to the key given to interpretationText() and to the words that text
// must open with. The key doubles as the failure message.
struct Interpretation {
    const char* button;
    const char* scale;
    const char* opening;
};

// Row order matters: the buttons are clicked from top to bottom and row i is compared with the
// i-th recorded message. A new row also means raising the counts 12 and 13 in the test that walks
// this table.
const Interpretation interpretations[] = {
    {"Command3", "FM1", "В данном профиле основная нагрузка выпадает на факторы C,H, O, Q4."},
    {"Command4", "FM2", "Главное место в профиле занимают факторы E,F,H,L."},
    {"Command5", "FM3", "Основная нагрузка в профиле ложится на факторы G,Q3."},
    {"Command6", "FM4", "Главное место  в профиле занимают факторы M,Q1,Q2."},
    {"Command7", "FM5", "В составе профиля выделяются факторы A,F,N."},
    {"Command8", "FM6", "Ядро профиля составляют факторы B,L."},
    {"Command9", "FW1", "Главную роль в профиле играют факторы C,M,Q1."},
    {"Command10", "FW2", "Главное место в профиле занимают факторы H,L,O,Q4."},
    {"Command11", "FW3", "Ядро профиля составляют факторы G,N,Q3."},
    {"Command12", "FW4", "Основная нагрузка в профиле ложится на факторы A,E,F."},
    {"Command13", "FW5", "Профиль базируется на факторах B,H,Q2."},
    {"Command14", "FW6", "Ведущую роль в профиле играют факторы I,Q3."},
};

bool isOneParagraph(const QString& text) {
    return !text.contains('\n') && !text.contains('\r') && !text.contains('\t');
}

}  // namespace

class MessagesTest : public QObject {
    Q_OBJECT

   private slots:
    // QtTest runs this once before the first test function, so the style is set before any window
    // is built.
    void initTestCase() {
        quietOffscreenNoise();
        useWindowStyle();
    }

    // A real message box: its title, text, icon, single button and modality.
    // A real message box, found by a timer while it runs modal and closed
    // with its OK button: its title, text, icon and single button.
    void messageBoxConvention() {
        const auto window = startWindow();
        // Stays empty if no box was ever found, which tells that case apart from a box with empty
        // texts.
        std::optional<ShownMessage> shown;
        QTimer timer;
        // The click below does not return while the box runs modal, so this lambda runs inside the
        // box's own event loop. The cast gives null as long as no message box is active, and the
        // next tick tries again.
        connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer.stop();
            // The properties are copied before OK is clicked, because the box need not outlive its
            // closing.
            shown = ShownMessage{box->windowTitle(),
                                 box->text(),
                                 box->icon(),
                                 int(box->buttons().size()),
                                 box->button(QMessageBox::Ok) != nullptr,
                                 box->isModal()};
            box->button(QMessageBox::Ok)->click();
        });
        // Must start before the click: afterwards nothing here runs until the box has been closed.
        timer.start(10);
        QTest::mouseClick(control(window.get(), "Command3"), Qt::LeftButton);
        QVERIFY(shown);
        QCOMPARE(shown->title, QString("Quorvel"));
        QCOMPARE(shown->text, qt(quorvel::form::interpretationText("FM1")));
        QCOMPARE(shown->icon, QMessageBox::NoIcon);
        QCOMPARE(shown->buttonCount, 1);
        QVERIFY(shown->okButton);
        QVERIFY(shown->modal);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void questionButtonsShowTheirScalesText() {
        const auto window = startWindow();
        // Any time: also for the sex not chosen and with wrong entries.
        control<QLineEdit>(window.get(), "Age")->setText("абв");
        MessageBoxCloser closer;
        for (const Interpretation& row : interpretations) {
            QTest::mouseClick(control(window.get(), row.button), Qt::LeftButton);
        }
        // A second press of the first button gives a thirteenth message, compared with the first
        // one below.
        QTest::mouseClick(control(window.get(), "Command3"), Qt::LeftButton);
        // Twelve rows and one repeat. A mismatch returns from the test here, so the indexes 0 to
        // 12 below stay in range.
        QCOMPARE(closer.shown().size(), 13);
        for (int i = 0; i < 12; ++i) {
            const QString text = closer.shown()[i].text;
            QCOMPARE(text, qt(quorvel::form::interpretationText(interpretations[i].scale)));
            // The added space demands that more text follows the opening in the same paragraph.
            // Spacing inside the opening counts too: FM4 has two spaces after "место".
            QVERIFY2(text.startsWith(QString(interpretations[i].opening) + " "),
                     interpretations[i].scale);
            // QString counts UTF-16 units, so a Cyrillic letter counts as one, not as its two
            // UTF-8 bytes. Both limits are allowed.
            QVERIFY2(text.size() >= 222 && text.size() <= 522, interpretations[i].scale);
            QVERIFY(isOneParagraph(text));
        }
        QCOMPARE(closer.shown()[12].text, closer.shown()[0].text);
        // Showing the texts, those of the FW scales included, must leave the chosen sex and the
        // wrong entry untouched.
        QVERIFY(control<QRadioButton>(window.get(), "Man")->isChecked());
        QCOMPARE(control<QLineEdit>(window.get(), "Age")->text(), QString("абв"));
    }

    void menuItemsShowHelpAndAbout() {
        const auto window = startWindow();
        MessageBoxCloser closer;
        window->findChild<QAction*>("Help")->trigger();
        window->findChild<QAction*>("Program")->trigger();
        QCOMPARE(closer.shown().size(), 2);
        QCOMPARE(closer.shown()[0].text, qt(quorvel::form::helpText()));
        QCOMPARE(closer.shown()[0].title, QString("Quorvel"));
        QCOMPARE(closer.shown()[1].text, qt(quorvel::form::aboutText()));
    }

    void helpTextTellsItsFourPointsInOrder() {
        const QString help = qt(quorvel::form::helpText());
        QVERIFY(isOneParagraph(help));
        // About 945 characters, within a few per cent, and the sentence on
        // printing the result sheet.
        const QString printing = "Ctrl+P печатает лист результатов.";
        // The printing sentence has 33 characters, so the whole text may have 950 to 1006.
        QVERIFY2(std::abs(help.size() - printing.size() - 945) <= 28,
                 qPrintable(QString::number(help.size())));
        const QStringList points = {"16PF", "шесть таких профилей для мужчин и шесть для женщин",
                                    "от 8 до 10 стенов", "психологический пол", printing};
        qsizetype from = 0;
        for (const QString& point : points) {
            // Searching from the previous match enforces the order: if "16PF" is found at 100, the
            // next phrase must begin at 100 or later. A phrase that occurs only earlier gives -1
            // and fails.
            const qsizetype at = help.indexOf(point, from);
            QVERIFY2(at >= 0, qPrintable(point));
            from = at;
        }
    }

    void aboutTextPartsStartOnLinesOfTheirOwn() {
        const QString about = qt(quorvel::form::aboutText());
        QVERIFY(isOneParagraph(about));
        // With no line breaks in the text, runs of spaces do the separating, so their exact
        // lengths are checked.
        QVERIFY(about.startsWith(QString(72, ' ') + "'Quorvel' - ВЕЛИОРА." + QString(103, ' ')));
        QVERIFY(about.endsWith(QString(91, ' ') + "Версия 1.0."));
        QVERIFY(!about.contains('@') && !about.contains("http") && !about.contains("www"));
        QVERIFY(about.contains("GNU GPL версии 3 или более поздней"));
        // About 596 characters, within a few per cent.
        QVERIFY2(std::abs(about.size() - 596) <= 18, qPrintable(QString::number(about.size())));
        // Long runs of spaces separate the four parts.
        const QStringList parts = about.split(QRegularExpression(" {60,}"), Qt::SkipEmptyParts);
        // The pattern is greedy, so a run of 103 spaces is one separator. The leading 72 would
        // yield an empty first part, which SkipEmptyParts drops.
        QCOMPARE(parts.size(), 4);
    }

    void screenReaderNames() {
        const auto window = startWindow();
        QCOMPARE(control(window.get(), "Age")->accessibleName(), QString("Возраст"));
        QCOMPARE(control(window.get(), "Q1")->accessibleName(), QString("Фактор Q1"));
        QCOMPARE(control(window.get(), "FM1")->accessibleName(),
                 QString("Безмятежность-озабоченность"));
        QCOMPARE(control(window.get(), "FW6")->accessibleName(),
                 QString("Экзальтированность - строгость"));
        // The button's name ends with that of FW6, the scale it is paired with in the table above.
        QCOMPARE(control(window.get(), "Command14")->accessibleName(),
                 QString("Пояснение к шкале Экзальтированность - строгость"));
        QCOMPARE(control(window.get(), "Psex")->accessibleName(), QString("Психологический пол"));
    }
};

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
