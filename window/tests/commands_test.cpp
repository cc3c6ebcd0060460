// The window's commands: start, "Ввод", "Сброс" and Esc, "Новая обработка",
// "Выход", the sex options, and what the boxes do by themselves.

#include <QLocale>

#include "application_style.h"
#include "window_fixture.h"

using namespace quorvel::window;
using namespace quorvel::window::testing;

namespace {

void typeEntries(QWidget* window, const QString& age, const QStringList& factors) {
    control<QLineEdit>(window, "Age")->setText(age);
    for (int i = 0; i < 16; ++i) control<QLineEdit>(window, entryNames[i + 1])->setText(factors[i]);
}

void typeUniform(QWidget* window, const QString& age, const QString& factor) {
    typeEntries(window, age, QStringList(16, factor));
}

void click(QWidget* window, const QString& name) {
    QTest::mouseClick(control(window, name), Qt::LeftButton);
}

QString focused() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

}  // namespace

class CommandsTest : public QObject {
    Q_OBJECT

   private slots:
    void initTestCase() {
        quietOffscreenNoise();
        useWindowStyle();
    }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void startSelectsAndFocusesMan() {
        const auto window = startWindow();
        QVERIFY(control<QRadioButton>(window.get(), "Man")->isChecked());
        QVERIFY(!control<QRadioButton>(window.get(), "Women")->isChecked());
        QCOMPARE(focused(), QString("Man"));
    }

    void enterScoresTheChosenSex_data() {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QStringList>("factors");
        QTest::addColumn<QStringList>("shown");
        const QStringList mixed = {"7",  "3", "6", "8", "4", "9", "2", "5",
                                   "10", "1", "6", "3", "7", "2", "8", "4"};
        QTest::newRow("man, factors 5, age 30")
            << "Man"
            << "30" << QStringList(16, "5")
            << QStringList{
                   "5", "5", "5", "4", "5", "5", "", "", " ", "", "", "", "Мужской профиль"};
        QTest::newRow("man, mixed, age 25")
            << "Man"
            << "25" << mixed
            << QStringList{
                   "5", "5", "7", "3", "6", "2", "", "", " ", "", "", "", "Мужской профиль"};
        QTest::newRow("woman, factors 1, age 16")
            << "Women"
            << "16" << QStringList(16, "1")
            << QStringList{"", "", "", "", "", "", "1", "3", "1", "3", "1", "2", "Мужской профиль"};
        QTest::newRow("woman, factors 10, age 50")
            << "Women"
            << "50" << QStringList(16, "10")
            << QStringList{
                   "", "", "", "", "", "", "8", "7", "10", "6", "10", "7", "Мужской профиль"};
        // C 1, A 1, M 2, Q3 1, F 2, E 2, I 1, L 1, N 1, O 1, Q4 1: index exactly 0.
        QTest::newRow("woman, balanced index")
            << "Women"
            << "40" << QStringList{"1", "7", "1", "2", "2", "7", "7", "1",
                                   "1", "2", "1", "1", "7", "7", "1", "1"}
            << QStringList{"", "", "", "", "", "", "3", "1", "3", "3", "7", "3", "Женский профиль"};
    }

    void enterScoresTheChosenSex() {
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(QStringList, factors);
        QFETCH(QStringList, shown);
        const auto window = startWindow();
        click(window.get(), sex);
        typeEntries(window.get(), age, factors);
        control(window.get(), "Q2")->setFocus();
        click(window.get(), "Command1");
        // Clicking "Ввод" gives it the focus, and "Ввод" leaves it there.
        QCOMPARE(focused(), QString("Command1"));
        QCOMPARE(texts(window.get(), resultNames), shown);
        QCOMPARE(texts(window.get(), {"Age"}), QStringList{age});
        QCOMPARE(control<QRadioButton>(window.get(), sex)->isChecked(), true);
    }

    void otherSexKeepsItsScores() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Command1");
        click(window.get(), "Women");
        click(window.get(), "Command1");
        QCOMPARE(texts(window.get(), resultNames),
                 (QStringList{"5", "5", "5", "4", "5", "5", "4", "5", "5", "4", "5", "5",
                              "Мужской профиль"}));
    }

    void failedChecksShowTheirMessageAndMoveTheFocus_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty Q4") << "Q4"
                                  << ""
                                  << "Пустой ввод, проверьте и исправьте"
                                  << "Age";
        QTest::newRow("age 15") << "Age"
                                << "15"
                                << "Недопустимый возраст, программа предназначена для диапазона "
                                   "16-50 лет, проверьте и исправьте"
                                << "Age";
        QTest::newRow("O 12") << "O"
                              << "12"
                              << "Ошибочное значение факторов, диапазон допустимых значений: "
                                 "1-10, проверьте и исправьте"
                              << "A";
        QTest::newRow("letters in Q3")
            << "Q3"
            << "пять"
            << "Значение в поле \"Q3\" не является числом, проверьте и исправьте"
            << "Q3";
        QTest::newRow("a space in age")
            << "Age"
            << " "
            << "Значение в поле \"Возраст\" не является числом, проверьте и исправьте"
            << "Age";
        QTest::newRow("markup is text") << "B"
                                        << "<b>5</b>"
                                        << "Значение в поле \"B\" не является числом, проверьте и "
                                           "исправьте"
                                        << "B";
        QTest::newRow("a very long entry") << "M" << QString(100000, '7')
                                           << "Ошибочное значение факторов, диапазон допустимых "
                                              "значений: 1-10, проверьте и исправьте"
                                           << "A";
    }

    void failedChecksShowTheirMessageAndMoveTheFocus() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const auto window = startWindow();
        // A successful "Ввод" first: a failed one must leave its results alone.
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Command1");
        const QStringList before = texts(window.get(), resultNames);
        click(window.get(), "Women");

        control<QLineEdit>(window.get(), box)->setText(text);
        const QStringList entriesBefore = texts(window.get(), entryNames);
        MessageBoxCloser closer;
        click(window.get(), "Command1");
        QCOMPARE(closer.shown().size(), 1);
        QCOMPARE(closer.shown()[0].text, message);
        // Once the box has closed and the window is active again.
        QTRY_COMPARE(focused(), focus);
        QCOMPARE(texts(window.get(), resultNames), before);
        QCOMPARE(texts(window.get(), entryNames), entriesBefore);
        QCOMPARE(control<QLineEdit>(window.get(), box)->text(), text);  // whole, however long
        QVERIFY(control<QRadioButton>(window.get(), "Women")->isChecked());
    }

    void everyEntryEmptyIsTheEmptyMessage() {
        const auto window = startWindow();
        MessageBoxCloser closer;
        click(window.get(), "Command1");
        QCOMPARE(closer.shown().size(), 1);
        QCOMPARE(closer.shown()[0].text, QString("Пустой ввод, проверьте и исправьте"));
        QTRY_COMPARE(focused(), QString("Age"));
        QCOMPARE(texts(window.get(), {"FW3"}), QStringList{" "});
    }

    void decimalMarkFollowsTheLocale() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const auto window = startWindow();
        // Every factor 5.5, age 30: the fifth men's scale is 5.4792 and shows 5.
        typeUniform(window.get(), "30", "5,5");
        click(window.get(), "Command1");
        QCOMPARE(texts(window.get(), {"FM5"}), QStringList{"5"});

        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto english = startWindow();
        typeUniform(english.get(), "30", "5,5");
        MessageBoxCloser closer;
        click(english.get(), "Command1");
        QCOMPARE(closer.shown().size(), 1);
        QCOMPARE(closer.shown()[0].text,
                 QString("Значение в поле \"A\" не является числом, проверьте и исправьте"));
        QCOMPARE(texts(english.get(), {"FM5"}), QStringList{""});
    }

    // Under the locales of the test matrix (LC_ALL), the system's own mark:
    // a decimal comma is five and a half in Russian and German and is
    // refused in English and C, never read as 55.
    void systemLocaleDecimalComma() {
        const QString locale = qEnvironmentVariable("LC_ALL");
        const bool comma = locale.startsWith("ru_RU") || locale.startsWith("de_DE");
        if (!comma && !locale.startsWith("en_US") && !locale.startsWith("C"))
            QSKIP("LC_ALL names no locale of the test matrix");
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5,5");
        MessageBoxCloser closer;
        click(window.get(), "Command1");
        if (comma) {
            QVERIFY(closer.shown().isEmpty());
            QCOMPARE(texts(window.get(), {"FM5"}), QStringList{"5"});  // 5.4792
        } else {
            QCOMPARE(closer.shown().size(), 1);
            QCOMPARE(closer.shown()[0].text,
                     QString("Значение в поле \"A\" не является числом, проверьте и исправьте"));
        }
        // A point is read in every locale.
        typeUniform(window.get(), "30", "5.5");
        click(window.get(), "Command1");
        QCOMPARE(texts(window.get(), {"FM5"}), QStringList{"5"});
    }

    void resetClearsEntriesOnly_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("escape");
        QTest::newRow("click Сброс") << "Command2" << false;
        QTest::newRow("Esc in an entry box") << "Q1" << true;
        QTest::newRow("Esc in a result box") << "FW2" << true;
        QTest::newRow("Esc on a ? button") << "Command9" << true;
        QTest::newRow("Esc on Выход") << "Command17" << true;
        QTest::newRow("Esc on Woman") << "Women" << true;
    }

    void resetClearsEntriesOnly() {
        QFETCH(QString, from);
        QFETCH(bool, escape);
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Command1");
        click(window.get(), "Women");
        control<QLineEdit>(window.get(), "FW2")->setText("typed");
        const QStringList results = texts(window.get(), resultNames);
        if (escape) {
            control(window.get(), from)->setFocus();
            QTest::keyClick(control(window.get(), from), Qt::Key_Escape);
        } else {
            click(window.get(), from);
        }
        QCOMPARE(texts(window.get(), entryNames), QStringList(17, ""));
        QCOMPARE(texts(window.get(), resultNames), results);
        QVERIFY(control<QRadioButton>(window.get(), "Man")->isChecked());
        QVERIFY(!control<QRadioButton>(window.get(), "Women")->isChecked());
        QCOMPARE(focused(), QString("Man"));
    }

    void newProcessingClearsEverything() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Women");
        click(window.get(), "Command1");
        control<QLineEdit>(window.get(), "FM1")->setText("typed");
        click(window.get(), "Command16");
        QCOMPARE(texts(window.get(), entryNames), QStringList(17, ""));
        QCOMPARE(texts(window.get(), resultNames), QStringList(13, ""));
        QVERIFY(control<QRadioButton>(window.get(), "Man")->isChecked());
        QCOMPARE(focused(), QString("Man"));
    }

    void enterKeyPressesNoButton() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        MessageBoxCloser closer;
        for (const char* box : {"Age", "Q4", "FM1", "Psex"}) {
            control(window.get(), box)->setFocus();
            QTest::keyClick(control(window.get(), box), Qt::Key_Return);
            QTest::keyClick(control(window.get(), box), Qt::Key_Enter);
        }
        QTest::qWait(20);
        QVERIFY(closer.shown().isEmpty());
        QCOMPARE(texts(window.get(), resultNames),
                 (QStringList{"", "", "", "", "", "", "", "", " ", "", "", "", ""}));
        QCOMPARE(texts(window.get(), {"Age", "A"}), (QStringList{"30", "5"}));
    }

    void typingChangesNothingElse() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Command1");
        const QStringList results = texts(window.get(), resultNames);
        QTest::keyClicks(control(window.get(), "A"), "99");
        QTest::keyClicks(control(window.get(), "FM3"), "x");
        QStringList expected = results;
        expected[2] += "x";
        QCOMPARE(texts(window.get(), resultNames), expected);
        // The next "Ввод" overwrites what the user typed in a result box.
        control<QLineEdit>(window.get(), "A")->setText("5");
        click(window.get(), "Command1");
        QCOMPARE(texts(window.get(), resultNames), results);
    }

    void optionsSelectOnClickAndOnFocus() {
        const auto window = startWindow();
        auto* man = control<QRadioButton>(window.get(), "Man");
        auto* women = control<QRadioButton>(window.get(), "Women");
        click(window.get(), "Women");
        QVERIFY(women->isChecked() && !man->isChecked());
        click(window.get(), "Women");
        QVERIFY(women->isChecked() && !man->isChecked());
        // The arrow keys move the focus within the group, and the focus selects.
        QTest::keyClick(women, Qt::Key_Left);
        QVERIFY(man->isChecked() && !women->isChecked());
        QCOMPARE(focused(), QString("Man"));
        women->setFocus(Qt::TabFocusReason);
        QVERIFY(women->isChecked() && !man->isChecked());
    }

    void psychologicalSexButtonDoesNothing() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Command1");
        const QStringList before = texts(window.get(), resultNames + entryNames);
        MessageBoxCloser closer;
        auto* button = control<QPushButton>(window.get(), "Command15");
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        button->click();
        QTest::qWait(30);
        QVERIFY(closer.shown().isEmpty());
        QCOMPARE(texts(window.get(), resultNames + entryNames), before);
    }

    // "Выход" and the close box both close the only window at once, with no
    // question, and closing the last window ends the program.
    void exitAndCloseBoxEndAtOnce() {
        QVERIFY(QApplication::quitOnLastWindowClosed());
        for (const bool closeBox : {false, true}) {
            const auto window = startWindow();
            typeUniform(window.get(), "30", "5");
            click(window.get(), "Command1");
            MessageBoxCloser closer;
            if (closeBox) {
                QVERIFY(window->close());
            } else {
                click(window.get(), "Command17");
            }
            QVERIFY(!window->isVisible());
            QVERIFY(closer.shown().isEmpty());
            for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY(!top->isVisible());
        }
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
