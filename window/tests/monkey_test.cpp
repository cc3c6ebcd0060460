// A seeded monkey: thousands of random user actions on the window, checking
// after each one that the window is still consistent. Set QUORVEL_MONKEY_SEED
// and QUORVEL_MONKEY_ACTIONS to replay or lengthen a run.

#include <QAction>
#include <QRegularExpression>
#include <random>

#include "application_style.h"
#include "display_score.h"
#include "entry_checks.h"
#include "profile_scales.h"
#include "psychological_sex.h"
#include "window_fixture.h"

using namespace quorvel;
using namespace quorvel::window;
using namespace quorvel::window::testing;

namespace {

unsigned setting(const char* name, unsigned fallback) {
    bool ok = false;
    const unsigned value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

class Monkey {
   public:
    explicit Monkey(unsigned seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Text of the kinds people type and paste: numbers with either mark,
    // signs, spaces, Cyrillic, and now and then something very long.
    QString text() {
        static const QString alphabet =
            "0123456789012345678901234567890123456789.,,+- \tабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
            "ЖЁЯe\"'<>&%";
        const int kind = below(10);
        if (kind < 4) return QString::number(1 + below(10));
        if (kind == 4) return QString::number(16 + below(35));
        if (kind == 5)
            return QString::number(below(1200) / 100.0).replace('.', below(2) ? "," : ".");
        const int length = kind == 9 ? below(10001) : below(12);
        QString result;
        result.reserve(length);
        for (int i = 0; i < length; ++i) result += alphabet[below(int(alphabet.size()))];
        return result;
    }

   private:
    std::mt19937 random_;
};

}  // namespace

class MonkeyTest : public QObject {
    Q_OBJECT

   private slots:
    void initTestCase() {
        quietOffscreenNoise();
        useWindowStyle();
    }

    void randomActionsKeepTheWindowConsistent() {
        const unsigned seed = setting("QUORVEL_MONKEY_SEED", 20261221);
        const unsigned actions = setting("QUORVEL_MONKEY_ACTIONS", 10000);
        qInfo("monkey seed %u, %u actions", seed, actions);
        Monkey monkey(seed);
        MessageBoxCloser closer;
        auto window = startWindow();
        QHash<QString, QString> typedIntoResults;  // what the monkey left in a result box
        unsigned scored = 0, refused = 0, restarts = 0;

        for (unsigned step = 0; step < actions; ++step) {
            const QString where = QString("step %1 of seed %2").arg(step).arg(seed);
            const int action = monkey.below(100);
            const QStringList entriesBefore = texts(window.get(), entryNames);
            const qsizetype messagesBefore = closer.shown().size();
            bool pressedEnter = false;

            if (action < 5) {
                // A whole profile typed in, as a user would before "Ввод".
                control<QLineEdit>(window.get(), "Age")
                    ->setText(QString::number(16 + monkey.below(35)));
                for (int i = 1; i < 17; ++i) {
                    control<QLineEdit>(window.get(), entryNames[i])
                        ->setText(QString::number(1 + monkey.below(10)));
                }
            } else if (action < 30) {
                // Type into an entry box, mostly something that scores.
                auto* box = control<QLineEdit>(window.get(), entryNames[monkey.below(17)]);
                box->setFocus();
                box->selectAll();
                typeInto(box, monkey.text());
            } else if (action < 35) {
                auto* box = control<QLineEdit>(window.get(), resultNames[monkey.below(13)]);
                box->setFocus();
                typeInto(box, monkey.text());
                typedIntoResults[box->objectName()] = box->text();
            } else if (action < 55) {
                QTest::mouseClick(control(window.get(), "Command1"), Qt::LeftButton);
                pressedEnter = true;
            } else if (action < 70) {
                const int number = 2 + monkey.below(16);
                if (number == 17 && monkey.below(20) != 0) continue;  // "Выход" now and then
                QTest::mouseClick(control(window.get(), QString("Command%1").arg(number)),
                                  Qt::LeftButton);
            } else if (action < 78) {
                QTest::mouseClick(control(window.get(), monkey.below(2) ? "Man" : "Women"),
                                  Qt::LeftButton);
            } else if (action < 80) {
                window->findChild<QAction*>(monkey.below(2) ? "Help" : "Program")->trigger();
            } else {
                static const Qt::Key keys[] = {Qt::Key_Escape, Qt::Key_Return,  Qt::Key_Enter,
                                               Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Tab,
                                               Qt::Key_Left,   Qt::Key_Right};
                QWidget* target = window->focusWidget() ? window->focusWidget() : window.get();
                const Qt::Key key = keys[monkey.below(8)];
                QTest::keyClick(target, key);
                // None of these keys presses a button: no button is a
                // default one, and Space is never sent.
            }

            if (!window->isVisible()) {
                // "Выход" ended the program: a new start, as the user would.
                ++restarts;
                window = startWindow();
                typedIntoResults.clear();
                continue;
            }
            QVERIFY2(QApplication::activeModalWidget() == nullptr, qPrintable(where));
            auto* man = control<QRadioButton>(window.get(), "Man");
            auto* women = control<QRadioButton>(window.get(), "Women");
            QVERIFY2(man->isChecked() != women->isChecked(), qPrintable(where));
            checkResults(window.get(), typedIntoResults, where);
            if (pressedEnter) {
                QVERIFY2(texts(window.get(), entryNames) == entriesBefore, qPrintable(where));
                if (closer.shown().size() == messagesBefore) {
                    ++scored;
                    checkScores(window.get(), man->isChecked(), where);
                    typedIntoResults.remove("Psex");
                    for (int i = 0; i < 6; ++i)
                        typedIntoResults.remove(resultNames[(man->isChecked() ? 0 : 6) + i]);
                } else {
                    ++refused;
                }
            }
        }
        qInfo("%u actions: %u scored, %u refused, %lld message boxes, %u restarts", actions, scored,
              refused, qlonglong(closer.shown().size()), restarts);
        // A run that never scored or never refused would have tested little.
        QVERIFY(scored > 0 && refused > 0);
    }

   private:
    static void typeInto(QLineEdit* box, const QString& text) {
        // Long texts arrive as a paste would; short ones key by key.
        if (text.size() > 30) {
            box->insert(text);
            return;
        }
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(box, c.toLatin1());
            } else {
                // Letters that no ASCII key gives arrive as the text of a key.
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }

    // Every result box holds a whole number, a verdict, nothing, or what the
    // monkey typed there itself.
    static void checkResults(QWidget* window, const QHash<QString, QString>& typed,
                             const QString& where) {
        static const QRegularExpression wholeNumber("^(0|[1-9][0-9]*)$");
        for (const QString& name : resultNames) {
            const QString text = control<QLineEdit>(window, name)->text();
            const bool fine =
                text.isEmpty() || (typed.contains(name) && typed[name] == text) ||
                (name == "FW3" && text == " ") ||
                (name == "Psex" ? (text == "Мужской профиль" || text == "Женский профиль")
                                : wholeNumber.match(text).hasMatch());
            QVERIFY2(fine, qPrintable(where + ": " + name + " holds " + text.left(40)));
        }
    }

    // After a successful "Ввод", the boxes of the chosen sex show the
    // scoring's own results for the entries as they stand.
    static void checkScores(QWidget* window, bool male, const QString& where) {
        EntryTexts entries;
        for (int i = 0; i < 17; ++i) {
            entries[std::size_t(i)] =
                control<QLineEdit>(window, entryNames[i])->text().toStdString();
        }
        const auto checked = checkEntries(entries, QLocale().decimalPoint().toStdString());
        QVERIFY2(std::holds_alternative<FactorScores>(checked), qPrintable(where));
        const FactorScores& scores = std::get<FactorScores>(checked);
        const ScaleValues values = male ? menScores(scores) : womenScores(scores);
        for (int i = 0; i < 6; ++i) {
            const QString& name = resultNames[(male ? 0 : 6) + i];
            QVERIFY2(control<QLineEdit>(window, name)->text().toStdString() ==
                         displayScore(values[std::size_t(i)]),
                     qPrintable(where + ": " + name));
        }
        QVERIFY2(control<QLineEdit>(window, "Psex")->text().toStdString() ==
                     psychologicalSex(scores).verdict,
                 qPrintable(where));
    }
};

QTEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
