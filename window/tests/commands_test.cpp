// The window's commands: start, "Ввод", "Сброс" and Esc, "Новая обработка",
// "Выход", the sex options, and what the boxes do by themselves.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "application_style.h"
#include "window_fixture.h"

using namespace quorvel::window;
using namespace quorvel::window::testing;

namespace {

// Fills the boxes with setText, so no key events or focus changes take part. entryNames has 17
// names with index 0 left to the age, hence the i + 1. The list must hold at least 16 factors, in
// the order of entryNames.
void typeEntries(QWidget* window, const QString& age, const QStringList& factors) {
    control<QLineEdit>(window, "Age")->setText(age);
    for (int i = 0; i < 16; ++i) control<QLineEdit>(window, entryNames[i + 1])->setText(factors[i]);
}

// The same factor goes into all sixteen boxes, which is enough wherever a test needs valid entries
// but not particular scores.
void typeUniform(QWidget* window, const QString& age, const QString& factor) {
    typeEntries(window, age, QStringList(16, factor));
}

// Sends a mouse press and release to the middle of the control, so the focus moves as it does for
// a user. The tests that check the focus after a click depend on that.
void click(QWidget* window, const QString& name) {
    QTest::mouseClick(control(window, name), Qt::LeftButton);
}

// With no focus at all this gives an empty string, so a comparison fails with a readable message
// instead of following a null pointer.
QString focused() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// The cases that the web page runs too.
const QJsonObject& commandCases() {
    // Read and parsed once, on the first call, and shared by the tests after that.
    static const QJsonObject cases = [] {
        QFile file(QUORVEL_COMMAND_CASES);
        // Stops the whole run here, because an empty object would give the data functions no rows
        // and their tests nothing to check.
        if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", QUORVEL_COMMAND_CASES);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return cases;
}

// Keeps the order of the JSON array, which matters because the results are compared position by
// position with resultNames. An item that is not a string becomes an empty string.
QStringList strings(const QJsonValue& array) {
    QStringList list;
    for (const QJsonValueConstRef item : array.toArray()) list << item.toString();
    return list;
}

}  // namespace

// Each test builds its own window and drives it by control name, so no entries or results pass
// from one test to the next. A function ending in _data supplies the rows for the test of the same
// name, and Qt Test runs that test once for each row. The default locale is the one thing shared
// between tests, and cleanup restores it.
class CommandsTest : public QObject {
    Q_OBJECT

   private slots:
    // Runs once, before the first test, so the style is in place before a window is built.
    void initTestCase() {
        quietOffscreenNoise();
        useWindowStyle();
    }
    // Runs after each test and each data row, even a failed one. Without it the language set by
    // decimalMarkFollowsTheLocale would carry over into the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void startSelectsAndFocusesMan() {
        const auto window = startWindow();
        QVERIFY(control<QRadioButton>(window.get(), "Man")->isChecked());
        QVERIFY(!control<QRadioButton>(window.get(), "Women")->isChecked());
        QCOMPARE(focused(), QString("Man"));
    }

    // The column names here must match the names in QFETCH, which looks the values up by name and
    // type.
    void enterScoresTheChosenSex_data() {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QStringList>("factors");
        QTest::addColumn<QStringList>("shown");
        for (const QJsonValueConstRef value : commandCases()["scored"].toArray()) {
            const QJsonObject c = value.toObject();
            QTest::newRow(qPrintable(c["name"].toString()))
                << c["sex"].toString() << c["age"].toString() << strings(c["factors"])
                << strings(c["results"]);
        }
    }

    // The sex of a row is also the object name of its option button, so the same string is used to
    // click it and to check it afterwards.
    void enterScoresTheChosenSex() {
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(QStringList, factors);
        QFETCH(QStringList, shown);
        const auto window = startWindow();
        click(window.get(), sex);
        typeEntries(window.get(), age, factors);
        // Puts the focus elsewhere first, so that finding it on the button afterwards is the
        // effect of the click.
        control(window.get(), "Q2")->setFocus();
        click(window.get(), "Command1");
        // Clicking "Ввод" gives it the focus, and "Ввод" leaves it there.
        QCOMPARE(focused(), QString("Command1"));
        QCOMPARE(texts(window.get(), resultNames), shown);
        QCOMPARE(texts(window.get(), {"Age"}), QStringList{age});
        QCOMPARE(control<QRadioButton>(window.get(), sex)->isChecked(), true);
    }

    // Scores the men, then the women, in one window. The second scoring must fill its own boxes
    // and leave the first ones as they were, so the expected list holds both sets.
    void otherSexKeepsItsScores() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Command1");
        click(window.get(), "Women");
        click(window.get(), "Command1");
        QCOMPARE(texts(window.get(), resultNames),
                 strings(commandCases()["bothSexes"].toObject()["results"]));
    }

    void failedChecksShowTheirMessageAndMoveTheFocus_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        for (const QJsonValueConstRef value : commandCases()["refused"].toArray()) {
            const QJsonObject c = value.toObject();
            // A case may give "repeat" to build a long text from a short one: "9" with 300 becomes
            // 300 nines. Without it the text is taken once.
            QTest::newRow(qPrintable(c["name"].toString()))
                << c["box"].toString() << c["text"].toString().repeated(c["repeat"].toInt(1))
                << c["message"].toString() << c["focus"].toString();
        }
    }

    // Starts from a scored window, spoils one box and presses the button again. Then everything
    // the failure could have disturbed is compared with its state just before: results, entries
    // and the chosen sex.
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
        // Man is the option selected at the start, so choosing Women lets the last check notice a
        // failure that puts the selection back.
        click(window.get(), "Women");

        control<QLineEdit>(window.get(), box)->setText(text);
        // Taken after the bad text is set, so the comparison also shows that the refused text
        // stays in its box.
        const QStringList entriesBefore = texts(window.get(), entryNames);
        // Must exist before the click, since the message box is expected to have been shown by the
        // time the click returns.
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

    // An empty form gets one message for the whole of it and the focus goes to the age. FW3 still
    // holds the single space it starts with, so nothing was written to it.
    void everyEntryEmptyIsTheEmptyMessage() {
        const auto window = startWindow();
        MessageBoxCloser closer;
        click(window.get(), "Command1");
        QCOMPARE(closer.shown().size(), 1);
        QCOMPARE(closer.shown()[0].text, QString("Пустой ввод, проверьте и исправьте"));
        QTRY_COMPARE(focused(), QString("Age"));
        QCOMPARE(texts(window.get(), {"FW3"}), QStringList{" "});
    }

    // A row pairs a language and a spelling of the factor with the FM5 it should give. An empty
    // message means that the spelling is accepted.
    void decimalMarkFollowsTheLocale_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("fm5");
        QTest::addColumn<QString>("message");
        for (const QJsonValueConstRef value :
             commandCases()["decimalMarks"].toObject()["cases"].toArray()) {
            const QJsonObject c = value.toObject();
            QTest::newRow(qPrintable(c["language"].toString() + " " + c["factor"].toString()))
                << c["language"].toString() << c["factor"].toString() << c["FM5"].toString()
                << c["message"].toString();
        }
    }

    void decimalMarkFollowsTheLocale() {
        QFETCH(QString, language);
        QFETCH(QString, factor);
        QFETCH(QString, fm5);
        QFETCH(QString, message);
        // Set before the window is built, so that its construction and the reading of its boxes
        // happen under the same locale.
        QLocale::setDefault(QLocale(language));
        const auto window = startWindow();
        typeUniform(window.get(), "30", factor);
        MessageBoxCloser closer;
        click(window.get(), "Command1");
        QCOMPARE(texts(window.get(), {"FM5"}), QStringList{fm5});
        if (message.isEmpty()) {
            QVERIFY(closer.shown().isEmpty());
        } else {
            QCOMPARE(closer.shown().size(), 1);
            QCOMPARE(closer.shown()[0].text, message);
        }
    }

    // Under the locales of the test matrix (LC_ALL), the system's own mark:
    // a decimal comma is five and a half in Russian and German and is
    // refused in English and C, never read as 55.
    void systemLocaleDecimalComma() {
        // An unset variable gives an empty string, which matches none of the prefixes below, so
        // the test is skipped. The prefix "C" also takes in names such as C.UTF-8.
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
            // All sixteen factors hold the refused text, yet one message is expected, and it names
            // only the box "A".
            QCOMPARE(closer.shown().size(), 1);
            QCOMPARE(closer.shown()[0].text,
                     QString("Значение в поле \"A\" не является числом, проверьте и исправьте"));
        }
        // A point is read in every locale.
        typeUniform(window.get(), "30", "5.5");
        click(window.get(), "Command1");
        QCOMPARE(texts(window.get(), {"FM5"}), QStringList{"5"});
    }

    // "from" names the control the clearing starts at, and "escape" tells whether Esc is pressed
    // there or the control itself is clicked.
    void resetClearsEntriesOnly_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("escape");
        for (const QJsonValueConstRef value :
             commandCases()["clearing"].toObject()["cases"].toArray()) {
            const QJsonObject c = value.toObject();
            QTest::newRow(qPrintable(c["name"].toString()))
                << c["from"].toString() << c["escape"].toBool();
        }
    }

    // Clearing empties the age and the sixteen factors and selects Man again, but leaves the
    // results, including text typed by hand into a result box.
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
            // Esc is sent with the focus on the named control, as it would be for a user working
            // there.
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

    // Unlike the reset, this command also empties the result boxes, whether their text was scored
    // or typed.
    void newProcessingClearsEverything() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Women");
        click(window.get(), "Command1");
        control<QLineEdit>(window.get(), "FM1")->setText("typed");
        click(window.get(), "Command16");
        QCOMPARE(texts(window.get(), entryNames), QStringList(17, ""));
        // All thirteen are empty strings here, FW3 too, although a newly started window has a
        // single space in that box.
        QCOMPARE(texts(window.get(), resultNames), QStringList(13, ""));
        QVERIFY(control<QRadioButton>(window.get(), "Man")->isChecked());
        QCOMPARE(focused(), QString("Man"));
    }

    void enterKeyPressesNoButton() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        MessageBoxCloser closer;
        // Two entry boxes and two result boxes, each given both the main Enter key and the one on
        // the keypad. A default button in the window would react to either.
        for (const char* box : {"Age", "Q4", "FM1", "Psex"}) {
            control(window.get(), box)->setFocus();
            QTest::keyClick(control(window.get(), box), Qt::Key_Return);
            QTest::keyClick(control(window.get(), box), Qt::Key_Enter);
        }
        // Lets pending events run, so that a message box opened with a delay would still be
        // caught.
        QTest::qWait(20);
        QVERIFY(closer.shown().isEmpty());
        // The results of a window that has not been scored: the ninth name is FW3, with its
        // initial space, and the others are empty.
        QCOMPARE(texts(window.get(), resultNames),
                 (QStringList{"", "", "", "", "", "", "", "", " ", "", "", "", ""}));
        QCOMPARE(texts(window.get(), {"Age", "A"}), (QStringList{"30", "5"}));
    }

    // Results change only at the next scoring or where the user types into them, and not while an
    // entry is being edited.
    void typingChangesNothingElse() {
        const auto window = startWindow();
        typeUniform(window.get(), "30", "5");
        click(window.get(), "Command1");
        const QStringList results = texts(window.get(), resultNames);
        QTest::keyClicks(control(window.get(), "A"), "99");
        QTest::keyClicks(control(window.get(), "FM3"), "x");
        QStringList expected = results;
        // Index 2 of resultNames is FM3. The cursor stands at the end of a text that was set by
        // code, so the typed letter is appended.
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
        // A second click on the selected option must leave it selected, as it is not a toggle.
        click(window.get(), "Women");
        QVERIFY(women->isChecked() && !man->isChecked());
        // The arrow keys move the focus within the group, and the focus selects.
        QTest::keyClick(women, Qt::Key_Left);
        QVERIFY(man->isChecked() && !women->isChecked());
        QCOMPARE(focused(), QString("Man"));
        // Gives the focus without a mouse or an arrow key, so the selection can follow from the
        // focus alone.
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
        // The space bar presses a button only while it has the focus. The click() after it sends
        // the signal directly, so both ways of pressing are covered.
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
        // Together with the check that no top-level window stays visible, this is what makes
        // closing the window end the program, without the test having to quit.
        QVERIFY(QApplication::quitOnLastWindowClosed());
        for (const bool closeBox : {false, true}) {
            const auto window = startWindow();
            typeUniform(window.get(), "30", "5");
            click(window.get(), "Command1");
            // No box is expected here. The closer is present to report one if closing the window
            // asked a question.
            MessageBoxCloser closer;
            if (closeBox) {
                QVERIFY(window->close());
            } else {
                click(window.get(), "Command17");
            }
            QVERIFY(!window->isVisible());
            QVERIFY(closer.shown().isEmpty());
            // Another visible window would keep the application running after this one is closed.
            for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY(!top->isVisible());
        }
    }
};

// Supplies a main function that creates the QApplication and runs the private slots. The moc file
// is included after it because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
