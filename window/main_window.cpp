#include "main_window.h"

#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include "control_table.h"
#include "display_score.h"
#include "entry_checks.h"
#include "message_box.h"
#include "profile_scales.h"
#include "psychological_sex.h"
#include "window_builder.h"
#include "window_texts.h"

namespace quorvel::window {
namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString scaleId(const ProfileScale& scale) {
    return fromUtf8(scale.id);
}

// The caption without its quotes, for screen readers.
QString spokenCaption(const ProfileScale& scale) {
    QString caption = fromUtf8(scale.caption);
    caption.remove('"');
    return caption;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Велиора 16-PF ");
    setWindowIcon(QIcon(":/quorvel/icon.xpm"));

    auto* clientArea = new QWidget(this);
    QPalette background = clientArea->palette();
    background.setColor(QPalette::Window, QColor("#C0C0C0"));
    clientArea->setPalette(background);
    clientArea->setAutoFillBackground(true);
    setCentralWidget(clientArea);
    buildControls(clientArea);

    for (std::size_t i = 0; i < entryBoxCount; ++i) {
        entries_[i] = findChild<QLineEdit*>(fromUtf8(entryBoxNames[i]));
        const QString name = entries_[i]->objectName();
        entries_[i]->setAccessibleName(i == 0 ? "Возраст" : "Фактор " + name);
    }
    std::size_t result = 0;
    for (const auto* scales : {&menScales, &womenScales}) {
        for (const ProfileScale& scale : *scales) {
            QLineEdit* box = findChild<QLineEdit*>(scaleId(scale));
            box->setAccessibleName(spokenCaption(scale));
            results_[result++] = box;
        }
    }
    results_[result] = findChild<QLineEdit*>("Psex");
    results_[result]->setAccessibleName("Психологический пол");
    // As designed, FW3 alone starts with something in it: a single space.
    findChild<QLineEdit*>("FW3")->setText(" ");

    man_ = findChild<QRadioButton*>("Man");
    women_ = findChild<QRadioButton*>("Women");
    man_->installEventFilter(this);
    women_->installEventFilter(this);

    buildMenu();
    connectCommands();
    resize(clientWidthTwips / twipsPerPixel,
           clientHeightTwips / twipsPerPixel + menuBar()->sizeHint().height());
    // The window opens with the focus on Man, the first stop of the keyboard
    // order, and so with Man selected.
    focusMan();
}

void MainWindow::buildMenu() {
    // Both items act directly when clicked: no drop-down lists.
    QAction* help = menuBar()->addAction("Помощь");
    help->setObjectName("Help");
    connect(help, &QAction::triggered, this, [this] { showMessage(this, helpText()); });
    QAction* program = menuBar()->addAction("О программе");
    program->setObjectName("Program");
    connect(program, &QAction::triggered, this, [this] { showMessage(this, aboutText()); });
}

void MainWindow::connectCommands() {
    auto button = [this](const QString& name) { return findChild<QPushButton*>(name); };
    connect(button("Command1"), &QPushButton::clicked, this, &MainWindow::enter);
    connect(button("Command2"), &QPushButton::clicked, this, &MainWindow::clearEntries);
    connect(button("Command16"), &QPushButton::clicked, this, &MainWindow::newProcessing);
    connect(button("Command17"), &QPushButton::clicked, this, &MainWindow::close);

    // The twelve "?" buttons, Command3..Command14; Command15 does nothing.
    int number = 3;
    for (const auto* scales : {&menScales, &womenScales}) {
        for (const ProfileScale& scale : *scales) {
            QPushButton* question = button("Command" + QString::number(number++));
            question->setAccessibleName("Пояснение к шкале " + spokenCaption(scale));
            const QString text = interpretationText(scaleId(scale));
            connect(question, &QPushButton::clicked, this,
                    [this, text] { showMessage(this, text); });
        }
    }

    // Esc clears the entries wherever the focus is, as "Сброс" does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, button("Command2"), &QPushButton::click);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // An option that receives the focus becomes the selected one.
    if (event->type() == QEvent::FocusIn && (watched == man_ || watched == women_)) {
        static_cast<QRadioButton*>(watched)->setChecked(true);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::focusMan() {
    man_->setChecked(true);
    man_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::enter() {
    EntryTexts texts;
    for (std::size_t i = 0; i < entryBoxCount; ++i) texts[i] = entries_[i]->text().toStdString();
    const EntryCheckResult checked = checkEntries(texts, QLocale().decimalPoint().toStdString());
    if (const auto* error = std::get_if<EntryError>(&checked)) {
        showMessage(this, fromUtf8(error->message));
        entries_[static_cast<std::size_t>(error->focus)]->setFocus(Qt::OtherFocusReason);
        return;
    }

    const FactorScores& scores = std::get<FactorScores>(checked);
    const Sex sex = man_->isChecked() ? Sex::Male : Sex::Female;
    const ScaleValues values = sex == Sex::Male ? menScores(scores) : womenScores(scores);
    const std::size_t first = sex == Sex::Male ? 0 : 6;
    for (std::size_t i = 0; i < values.size(); ++i) {
        results_[first + i]->setText(QString::fromStdString(displayScore(values[i])));
    }
    results_.back()->setText(fromUtf8(psychologicalSex(scores).verdict));
}

void MainWindow::clearEntries() {
    for (QLineEdit* entry : entries_) entry->clear();
    focusMan();
}

void MainWindow::newProcessing() {
    for (QLineEdit* entry : entries_) entry->clear();
    for (QLineEdit* result : results_) result->clear();
    focusMan();
}

}  // namespace quorvel::window
