/*
 * Runs the main window: it creates the controls, ties buttons, menu items and shortcuts to their
 * handlers, and moves data between the boxes and the scoring. enter reads the entries and fills
 * the results and sheet_, which openSheetDialog then needs. clearEntries leaves a copy in cleared_
 * for undoClearing, and scoring, loading, typing or starting anew throws that copy away. The
 * controls must exist before the constructor looks them up by name, and connectCommands needs
 * entries_ filled.
 */
#include "main_window.h"

#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include "commands.h"
#include "control_table.h"
#include "examination_date.h"
#include "form_texts.h"
#include "message_box.h"
#include "qt_text.h"
#include "window_builder.h"

namespace quorvel::window {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(qt(form::windowName));
    setWindowTitle(qt(form::windowCaption));
    setWindowIcon(QIcon(":/quorvel/icon.xpm"));

    auto* clientArea = new QWidget(this);
    QPalette background = clientArea->palette();
    background.setColor(QPalette::Window, QColor(qt(form::clientBackground)));
    clientArea->setPalette(background);
    // A plain child widget doesn't paint its own background unless this is on, and the palette's
    // colour would not show.
    clientArea->setAutoFillBackground(true);
    setCentralWidget(clientArea);
    buildControls(clientArea);

    for (std::size_t i = 0; i < entryBoxCount; ++i) {
        // entries_[i] is the box named entryBoxNames[i]. Scoring, loading, clearing and undoing
        // all go by this index, so the order of the names must fit the order of the texts they
        // exchange.
        entries_[i] = control<QLineEdit>(form::Role::Entry, entryBoxNames[i]);
    }
    for (const form::ControlDesign* result : form::controlsWith(form::Role::Result)) {
        results_.push_back(findChild<QLineEdit*>(qt(result->name)));
    }
    man_ = control<QRadioButton>(form::Role::SexOption, "Male");
    women_ = control<QRadioButton>(form::Role::SexOption, "Female");
    // The options are watched from here so that eventFilter can select one as soon as it gets the
    // focus.
    man_->installEventFilter(this);
    women_->installEventFilter(this);

    buildMenu();
    connectCommands();
    // The menu bar takes its height from the window, not from the client area, so it is added on
    // top. Its size hint depends on its items, which is why the menu is built first.
    resize(form::pixels(form::clientWidthTwips),
           form::pixels(form::clientHeightTwips) + menuBar()->sizeHint().height());
    // The window opens with the focus on Man, the first stop of the keyboard
    // order, and so with Man selected.
    focusMan();
}

void MainWindow::buildMenu() {
    // Every item acts directly when clicked: no drop-down lists.
    for (const form::MenuItem& item : form::menuItems) {
        QAction* action = menuBar()->addAction(qt(item.caption));
        action->setObjectName(qt(item.name));
        // An item without a text function is the one that opens the result sheet; the others show
        // their text in a message box.
        if (!item.text) {
            connect(action, &QAction::triggered, this, &MainWindow::openSheetDialog);
            continue;
        }
        const QString text = qt(item.text());
        connect(action, &QAction::triggered, this, [this, text] { showMessage(this, text); });
    }
}

void MainWindow::connectCommands() {
    using form::Role;
    auto button = [this](Role role) { return control<QPushButton>(role); };
    connect(button(Role::Enter), &QPushButton::clicked, this, &MainWindow::enter);
    connect(button(Role::Reset), &QPushButton::clicked, this, &MainWindow::clearEntries);
    connect(button(Role::NewProcessing), &QPushButton::clicked, this, &MainWindow::newProcessing);
    connect(button(Role::Exit), &QPushButton::clicked, this, &MainWindow::close);

    // The twelve "?" buttons; the one that explains nothing has no role.
    for (const form::ControlDesign* design : form::controlsWith(Role::Explain)) {
        // The text is looked up once, here, and copied into the handler, so a click needs nothing
        // from the design table.
        const QString text = qt(form::interpretationText(design->subject));
        connect(findChild<QPushButton*>(qt(design->name)), &QPushButton::clicked, this,
                [this, text] { showMessage(this, text); });
    }

    // Esc clears the entries wherever the focus is, as "Сброс" does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    // Goes through the button instead of calling clearEntries, so the key and the mouse take one
    // path.
    connect(escape, &QShortcut::activated, button(Role::Reset), &QPushButton::click);

    auto* print = new QShortcut(QKeySequence::Print, this);
    print->setContext(Qt::WindowShortcut);
    connect(print, &QShortcut::activated, this, &MainWindow::openSheetDialog);

    // Ctrl+Z where no entry box takes it for its own undo.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, &MainWindow::undoClearing);
    // textEdited reports only what the user types, not setText or clear. So the clearing itself
    // leaves cleared_ alone, while the first key typed afterwards drops it, and an undo can't
    // overwrite new entries.
    for (QLineEdit* entry : entries_)
        connect(entry, &QLineEdit::textEdited, this, [this] { cleared_.reset(); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // An option that receives the focus becomes the selected one.
    if (event->type() == QEvent::FocusIn && (watched == man_ || watched == women_)) {
        static_cast<QRadioButton*>(watched)->setChecked(true);
    }
    // The event is passed on, not swallowed, so the option still handles its focus as usual.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::focusMan() {
    // Checked explicitly, since setFocus brings no focus event when Man already has the focus or
    // the window isn't active yet.
    man_->setChecked(true);
    man_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::enter() {
    cleared_.reset();
    EntryTexts texts;
    for (std::size_t i = 0; i < entryBoxCount; ++i) texts[i] = entries_[i]->text().toStdString();
    const Sex sex = man_->isChecked() ? Sex::Male : Sex::Female;
    // The user's decimal separator goes along with the raw texts, which are not parsed here.
    const form::EnterOutcome outcome =
        form::enterOutcome(texts, sex, QLocale().decimalPoint().toStdString());
    // A refusal returns before anything is written, so the results and the sheet of the last
    // successful scoring stay. The focus moves only after the message box has closed and given the
    // window back the keyboard.
    if (const auto* refused = std::get_if<form::EntryMessage>(&outcome)) {
        showMessage(this, qt(refused->message));
        control<QLineEdit>(form::Role::Entry, refused->focus)->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto& scored = std::get<form::Scored>(outcome);
    for (const auto& [subject, text] : scored.results) {
        control<QLineEdit>(form::Role::Result, subject)->setText(qt(text));
    }
    // The sheet keeps the entries as they were scored; changes typed into the boxes later don't
    // reach it until the next scoring.
    sheet_ = scored.sheet;
}

void MainWindow::openSheetDialog() {
    if (!sheet_) {
        showMessage(this, qt(form::sheet_dialog_texts::needsEnter));
        return;
    }
    SheetDialog dialog(*sheet_, sheetFields_, this);
    connect(&dialog, &SheetDialog::examinationChosen, this, &MainWindow::loadExamination);
    dialog.exec();
    // Back to the window even where no window manager hands the keyboard back.
    activateWindow();
}

void MainWindow::loadExamination(const batch::JournalExamination& examination) {
    // Otherwise an undo could write the entries cleared earlier over the loaded ones.
    cleared_.reset();
    for (std::size_t i = 0; i < entryBoxCount; ++i)
        entries_[i]->setText(qt(examination.entries.typed[i]).trimmed());
    (examination.entries.scores.sex == Sex::Male ? man_ : women_)->setChecked(true);
    sheetFields_.code = qt(examination.code);
    if (const auto day = form::readCalendarDay(examination.examinedOn))
        sheetFields_.examinedOn = QDate(day->year, day->month, day->day);
}

void MainWindow::clearEntries() {
    // The sex has to be read before focusMan below, which selects Man.
    Cleared cleared{{}, women_->isChecked()};
    bool any = false;
    for (std::size_t i = 0; i < entryBoxCount; ++i) {
        cleared.entries[i] = entries_[i]->text();
        // Only texts count: with all boxes empty, a selected Women alone is not kept.
        any = any || !cleared.entries[i].isEmpty();
    }
    for (QLineEdit* entry : entries_) entry->clear();
    focusMan();
    // Only entries worth bringing back are kept: a second "Сброс" keeps the first's.
    if (any) cleared_ = cleared;
}

void MainWindow::undoClearing() {
    if (!cleared_) return;
    for (std::size_t i = 0; i < entryBoxCount; ++i) entries_[i]->setText(cleared_->entries[i]);
    if (cleared_->women) women_->setChecked(true);
    cleared_.reset();
}

void MainWindow::newProcessing() {
    // An undo must not bring the previous person's entries back into the new processing.
    cleared_.reset();
    for (QLineEdit* entry : entries_) entry->clear();
    for (QLineEdit* result : results_) result->clear();
    // Without a sheet, openSheetDialog only shows its message until the next scoring succeeds.
    sheet_.reset();
    // A new person: who and when start again; the psychologist stays.
    sheetFields_ = {.examiner = sheetFields_.examiner};
    focusMan();
}

}  // namespace quorvel::window
