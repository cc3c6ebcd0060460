// The window as built against its design: controls, places, colours, fonts,
// initial contents and keyboard order.

#include <QAccessible>
#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStyleOptionButton>
#include <limits>

#include "application_style.h"
#include "control_table.h"
#include "qt_text.h"
#include "window_builder.h"
#include "window_fixture.h"

using namespace quorvel::form;
using namespace quorvel::window;
using namespace quorvel::window::testing;

namespace {

// Panels, labels and buttons keep their caption under different properties. An entry box matches
// none of the casts and gives an empty string, which is the caption its rows expect.
QString captionOf(QWidget* widget) {
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return {};
}

// The central widget starts below the menu bar, so places measured from it do not depend on the
// height of the menu.
QWidget* clientArea(MainWindow& window) {
    return window.centralWidget();
}

// Each cast gives a null pointer for a widget of another class, which turns into false. Both
// button kinds are push buttons and differ only in colour, so the palette checks have to tell them
// apart.
bool hasKind(QWidget* widget, ControlKind kind) {
    switch (kind) {
        case ControlKind::Panel: return qobject_cast<QGroupBox*>(widget);
        case ControlKind::Label: return qobject_cast<QLabel*>(widget);
        case ControlKind::EntryBox: return qobject_cast<QLineEdit*>(widget);
        case ControlKind::OptionButton: return qobject_cast<QRadioButton*>(widget);
        case ControlKind::Button:
        case ControlKind::ColourButton: return qobject_cast<QPushButton*>(widget);
    }
    return false;
}

}  // namespace

// Each test looks at a freshly built window. Some compare it with the control table the document's
// builder headers provide, while others hold literal numbers and captions, so a mistake in the
// table itself can still be noticed. Qt Test runs the private slots in the order they are
// declared.
class LayoutTest : public QObject {
    Q_OBJECT

   private slots:
    // The style affects fonts, colours and indicator sizes, so it has to be set before the first
    // window is measured.
    void initTestCase() {
        quietOffscreenNoise();
        useWindowStyle();
    }

    void windowItself() {
        const auto window = startWindow();
        QCOMPARE(window->objectName(), QString("Form1"));
        QCOMPARE(window->windowTitle(), QString("Велиора 16-PF "));
        // The size of the area under the menu bar, not of the whole window.
        QCOMPARE(clientArea(*window)->size(), QSize(716, 538));
        QCOMPARE(clientArea(*window)->palette().color(QPalette::Window), QColor("#C0C0C0"));
        QVERIFY(!window->windowIcon().isNull());
        // An icon may return a smaller picture than the one asked for, so the size shows that it
        // has an image large enough for 32 pixels.
        QCOMPARE(window->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
        // Resizable, and a larger window lays nothing out again.
        QVERIFY(window->minimumSize() != window->maximumSize());
        const QRect before = control(window.get(), "Frame1")->geometry();
        // Well beyond the 716 by 538 of the design. A layout manager would now stretch or move the
        // controls, whereas fixed places stay the same.
        window->resize(1000, 800);
        QTest::qWait(20);
        QCOMPARE(control(window.get(), "Frame1")->geometry(), before);
        QCOMPARE(control(window.get(), "Command17")->pos(), QPoint(424, 512));
    }

    // With QT_SCALE_FACTOR=2 the window is drawn twice as large, every place
    // and size scaling with it; the other tests here then check the same
    // layout and captions at that scale.
    void scaledWindowDoublesInSize() {
        const auto window = startWindow();
        // When the variable is not set, the text "1" is used, so the same test also covers an
        // unscaled run.
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
        QCOMPARE(window->devicePixelRatio(), scale);
        const QPixmap shot = clientArea(*window)->grab();
        // A grabbed picture is measured in device pixels and a widget in logical ones. At a factor
        // of 2 the area gives 1432 by 1076 pixels, and the button below, 225 by 25, gives 450 by
        // 50.
        QCOMPARE(shot.size(), QSize(716, 538) * scale);
        QWidget* button = control(window.get(), "Command17");
        QCOMPARE(button->grab().size(), button->size() * scale);
    }

    // Every control of the table exists under its name, in its container,
    // of its kind, with the window's fonts and its kind's colours. (Places
    // and captions are checked against the design itself, below.)
    void everyControlAsDesigned() {
        const auto window = startWindow();
        // The application's own colours, which entry boxes, plain buttons and the text of the
        // options are expected to keep.
        const QPalette system = QApplication::palette();
        for (const ControlDesign& design : controlTable()) {
            QWidget* widget = control(window.get(), qt(design.name));
            // The container matters as much as the name, because a control's place is measured
            // from its parent.
            QCOMPARE(widget->parentWidget()->objectName(), qt(design.parent));
            QVERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(qt(design.name)));
            QVERIFY(widget->toolTip().isEmpty());

            const QFont font = widget->font();
            // QFontInfo tells which face is really used after font matching, while the font itself
            // only repeats the face that was asked for.
            const QString face = QFontInfo(font).family();
            // Where the design's face is not installed, a substitute is accepted as long as it can
            // write Cyrillic, which the Russian captions need.
            if (QFontDatabase::hasFamily("MS Sans Serif")) {
                QCOMPARE(face, QString("MS Sans Serif"));
            } else {
                QVERIFY2(QFontDatabase::writingSystems(face).contains(QFontDatabase::Cyrillic),
                         qPrintable(face));
            }
            // At 96 dots per inch these are 13 and 11 pixels: 9.75 * 96 / 72 = 13 and 8.25 * 96 /
            // 72 = 11. Both sizes are exact in binary, so comparing them directly works.
            QCOMPARE(font.pointSizeF(), design.font == FontStyle::LargeBold ? 9.75 : 8.25);
            QCOMPARE(font.bold(), design.font != FontStyle::SmallRegular);
            QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());

            QVERIFY2(hasKind(widget, design.kind), qPrintable(qt(design.name)));
            const QPalette palette = widget->palette();
            switch (design.kind) {
                // A panel must also give its caption to screen readers as its name. The colour
                // checks are the same as for a label, so the case runs on into the next one.
                case ControlKind::Panel:
                    QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                             qt(design.caption));
                    [[fallthrough]];
                case ControlKind::Label:
                    QCOMPARE(palette.color(QPalette::Window), QColor(qt(design.background)));
                    QCOMPARE(palette.color(QPalette::WindowText), QColor(qt(design.foreground)));
                    // Without this flag a child widget does not fill itself with its Window
                    // colour, and the colour checked above would be set but not seen.
                    QVERIFY(widget->autoFillBackground());
                    break;
                case ControlKind::OptionButton:
                    QCOMPARE(palette.color(QPalette::Window), QColor(qt(design.background)));
                    QCOMPARE(palette.color(QPalette::WindowText),
                             system.color(QPalette::WindowText));
                    break;
                case ControlKind::EntryBox: {
                    auto* box = qobject_cast<QLineEdit*>(widget);
                    QVERIFY(!box->isReadOnly() && box->hasFrame());
                    // A QLineEdit stops at 32767 characters by default and cuts longer text. The
                    // commands need the whole text to stay in the box, even when it is refused.
                    QCOMPARE(box->maxLength(), std::numeric_limits<int>::max());
                    // The alignment also carries vertical flags, so the mask keeps only the
                    // horizontal part for the comparison.
                    QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
                    QCOMPARE(palette.color(QPalette::Base), system.color(QPalette::Base));
                    QCOMPARE(palette.color(QPalette::Text), system.color(QPalette::Text));
                    break;
                }
                case ControlKind::Button:
                    QCOMPARE(palette.color(QPalette::Button), system.color(QPalette::Button));
                    break;
                // Only this kind takes its colour from the table. A plain button must keep the
                // system's.
                case ControlKind::ColourButton:
                    QCOMPARE(palette.color(QPalette::Button), QColor(qt(design.background)));
                    break;
            }
        }
    }

    // A few controls checked against the design itself rather than the
    // table, in window pixels.
    void placesFromTheDesign_data() {
        // Each rectangle is left, top, width and height from the corner of the client area, even
        // for a control that sits inside a panel.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("inWindow");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Выход") << "Command17" << QRect(424, 512, 225, 25) << "Выход";
        QTest::newRow("Новая обработка")
            << "Command16" << QRect(184, 512, 225, 25) << "Новая обработка";
        QTest::newRow("input panel")
            << "Frame16pf" << QRect(16, 8, 153, 545) << "Введите данные 16PF";
        QTest::newRow("Man") << "Man" << QRect(56, 40, 41, 17) << "Man";
        QTest::newRow("Woman") << "Women" << QRect(104, 40, 57, 17) << "Woman";
        QTest::newRow("age box") << "Age" << QRect(128, 80, 25, 19) << "";
        QTest::newRow("Q4 box") << "Q4" << QRect(128, 472, 25, 19) << "";
        QTest::newRow("Q4 label") << "Label18" << QRect(24, 472, 81, 17) << "Фактор \"Q4\"";
        QTest::newRow("Ввод") << "Command1" << QRect(24, 504, 65, 25) << "Ввод";
        QTest::newRow("Сброс") << "Command2" << QRect(96, 504, 65, 25) << "Сброс";
        QTest::newRow("men's panel") << "Frame2" << QRect(192, 24, 449, 209) << "Мужчины";
        QTest::newRow("FM1") << "FM1" << QRect(512, 40, 49, 24) << "";
        QTest::newRow("FM3") << "FM3" << QRect(512, 104, 49, 25) << "";
        QTest::newRow("FW6 label")
            << "Label30" << QRect(200, 424, 297, 17) << "\"Экзальтированность - строгость\"";
        QTest::newRow("FW6 ?") << "Command14" << QRect(576, 416, 57, 25) << "?";
        QTest::newRow("Psex") << "Psex" << QRect(288, 472, 265, 25) << "";
    }

    void placesFromTheDesign() {
        QFETCH(QString, name);
        QFETCH(QRect, inWindow);
        QFETCH(QString, caption);
        const auto window = startWindow();
        QWidget* widget = control(window.get(), name);
        // A control's own position counts from its container, and mapTo adds the offsets on the
        // way up. The button "Ввод" at (24, 504), in the panel at (16, 8), has the position (8,
        // 496) inside it.
        const QPoint topLeft = widget->mapTo(clientArea(*window), QPoint(0, 0));
        QCOMPARE(QRect(topLeft, widget->size()), inWindow);
        QCOMPARE(captionOf(widget), caption);
    }

    void overlapsAndClipping() {
        const auto window = startWindow();
        QWidget* client = clientArea(*window);
        // Frame4 lies over the bottom of Frame1; the buttons over nothing.
        const QList<QWidget*> order = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Works only for direct children of the client area. A control inside a panel is not in
        // the list and would give -1.
        const auto stackIndex = [&](const char* name) {
            return order.indexOf(control(window.get(), name));
        };
        QVERIFY(stackIndex("Frame4") > stackIndex("Frame1"));
        QVERIFY(stackIndex("Command17") > stackIndex("Frame4"));
        QVERIFY(stackIndex("Frame1") > stackIndex("Frame16pf"));
        // The widest captions reach one pixel under their result boxes, whose
        // borders stay whole.
        for (const auto& [label, box] :
             {std::pair{"Label23", "FM5"}, std::pair{"Label26", "FW2"}}) {
            QWidget* under = control(window.get(), label);
            QWidget* over = control(window.get(), box);
            // First makes sure that the two really overlap, as the order checked below matters
            // only then.
            QVERIFY(under->geometry().intersects(over->geometry()));
            const QObjectList siblings = over->parentWidget()->children();
            QVERIFY(siblings.indexOf(over) > siblings.indexOf(under));
        }
        // The input panel runs past the client area; its buttons do not.
        QCOMPARE(control(window.get(), "Frame16pf")->geometry().bottom() + 1, 553);
        // The point 25 pixels down is the lower edge of the button: 504 + 25 = 529, still within
        // 538.
        QCOMPARE(control(window.get(), "Command1")->mapTo(client, QPoint(0, 25)).y(), 529);
        // Command15 shows a single pixel column inside its panel.
        QWidget* hidden = control(window.get(), "Command15");
        // A child is drawn only inside its parent, so the part shared with the parent's rectangle
        // is what can be seen of it.
        const QRect visible = hidden->geometry().intersected(hidden->parentWidget()->rect());
        QCOMPARE(visible.width(), 1);
    }

    void captionsFitTheirControls() {
        const auto window = startWindow();
        for (const ControlDesign& design : controlTable()) {
            // Entry boxes have no caption to measure, and Command15 is left out because nearly all
            // of it lies outside its panel.
            if (design.caption.empty() || qt(design.name) == "Command15") continue;
            QWidget* widget = control(window.get(), qt(design.name));
            const QFontMetrics metrics(widget->font());
            const int textWidth = metrics.horizontalAdvance(qt(design.caption));
            int room = widget->width();
            if (auto* option = qobject_cast<QRadioButton*>(widget)) {
                // The circle and the gap after it take part of an option's width. Their sizes
                // depend on the style, so they are asked for and subtracted before the text is
                // compared.
                QStyleOptionButton style;
                style.initFrom(option);
                room -= widget->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &style,
                                                     option) +
                        widget->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &style,
                                                     option);
            } else if (design.kind == ControlKind::Panel) {
                room -= 16;  // the title's indent and margins
            }
            QVERIFY2(textWidth <= room, qPrintable(QString("%1: %2 px of text in %3 px")
                                                       .arg(qt(design.name))
                                                       .arg(textWidth)
                                                       .arg(room)));
            // A font's line height includes room above and below the letters, so it may exceed the
            // control by 2 pixels: a label 17 high accepts a line of 19.
            QVERIFY2(metrics.height() <= widget->height() + 2, qPrintable(qt(design.name)));
        }
    }

    void initialContents() {
        const auto window = startWindow();
        const QList<QLineEdit*> boxes = window->findChildren<QLineEdit*>();
        // Seventeen entries, the age and sixteen factors, and thirteen results.
        QCOMPARE(boxes.size(), 30);
        for (QLineEdit* box : boxes) {
            QCOMPARE(box->text(), box->objectName() == "FW3" ? QString(" ") : QString());
        }
    }

    void menuBarItemsActDirectly() {
        const auto window = startWindow();
        const QList<QAction*> items = window->menuBar()->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->objectName(), QString("Help"));
        QCOMPARE(items[0]->text(), QString("Помощь"));
        QCOMPARE(items[1]->objectName(), QString("Program"));
        QCOMPARE(items[1]->text(), QString("О программе"));
        QCOMPARE(items[2]->objectName(), QString("ResultSheet"));
        QCOMPARE(items[2]->text(), QString("Лист результатов"));
        for (QAction* item : items) {
            // An item without a menu or a shortcut is triggered directly by a click on the bar.
            QVERIFY(!item->menu());
            QVERIFY(item->shortcut().isEmpty());
        }
    }

    // The focus chain holds exactly the keyboard order, wrapping round. (Qt
    // takes the Tab stop away from the unselected option of a group, so any
    // focus policy counts here.)
    void keyboardOrderChain() {
        const auto window = startWindow();
        QStringList chain;
        QWidget* first = control(window.get(), "Man");
        QWidget* widget = first;
        // Goes once round the chain and stops on coming back to Man. The limit of 100 names ends
        // the loop if the chain of focusable controls does not lead back there.
        do {
            // Qt's chain also holds widgets that take no focus, such as labels and panels, so
            // these are passed over.
            if (widget->focusPolicy() != Qt::NoFocus) chain << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != first && chain.size() < 100);
        QStringList expected;
        for (const ControlDesign* stop : keyboardOrder()) expected << qt(stop->name);
        QCOMPARE(chain, expected);
        for (QLabel* label : window->findChildren<QLabel*>()) {
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        }
        for (QGroupBox* panel : window->findChildren<QGroupBox*>()) {
            QCOMPARE(panel->focusPolicy(), Qt::NoFocus);
        }
    }

    // Tab and Shift+Tab as the user presses them.
    void tabWalksTheKeyboardOrder() {
        const auto window = startWindow();
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Man"));
        QStringList forward;
        // One press for each of the 49 stops in the keyboard order. Leaving out Women saves a
        // stop, so the walk passes its starting point and ends on Age.
        for (int i = 0; i < 49; ++i) {
            // The focused widget is asked for again at each step, because the key has to go to
            // wherever the last press moved the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << QApplication::focusWidget()->objectName();
        }
        // Tab enters the option group at its selected option, as Qt's
        // exclusive groups do, so Women is no stop while Man is selected.
        QStringList expected;
        for (const ControlDesign* stop : keyboardOrder()) expected << qt(stop->name);
        expected.removeAll("Women");
        expected.removeFirst();  // Man, where the walk starts
        // After the last button the walk wraps round to Man and then takes one step more.
        expected << "Man"
                 << "Age";
        QCOMPARE(forward, expected);

        QStringList backward;
        // Starts from Age, where the forward walk ended. Three steps back cross the start of the
        // order and reach its last two buttons, so wrapping is checked in this direction too.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            backward << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(backward, QStringList({"Man", "Command17", "Command16"}));
    }
};

// Creates the QApplication that the widgets need before any of the tests build a window.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
