#pragma once

#include <QMainWindow>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "control_table.h"
#include "factor_scores.h"
#include "journal_reading.h"
#include "result_sheet.h"
#include "sheet_dialog.h"

class QLineEdit;
class QRadioButton;

namespace quorvel::window {

// Form1: the calculator's only window. It owns all state: the texts of the
// entry and result boxes and the selected sex option.
class MainWindow : public QMainWindow {
    Q_OBJECT

   public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Gives Man the focus, which selects it.
    void focusMan();

    // Ctrl+P and «Лист результатов»: the result sheet of the last scored
    // "Ввод" in its dialog; without a result, a line saying so.
    void openSheetDialog();

    // An examination from the journal: its entries and sex in the window,
    // its code and day in the sheet's fields (the results wait for "Ввод").
    void loadExamination(const batch::JournalExamination& examination);

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    void enter();          // "Ввод": check the entries, then score
    void clearEntries();   // "Сброс" and Esc
    void newProcessing();  // "Новая обработка"
    void undoClearing();   // Ctrl+Z right after "Сброс" or Esc
    void connectCommands();
    void buildMenu();

    // The widget of the control of a role (and subject).
    template <typename Widget>
    Widget* control(form::Role role, std::string_view subject = {}) const {
        return findChild<Widget*>(QString::fromStdString(form::controlWith(role, subject).name));
    }

    std::array<QLineEdit*, entryBoxCount> entries_{};
    std::vector<QLineEdit*> results_;  // in the table's order
    QRadioButton* man_ = nullptr;
    QRadioButton* women_ = nullptr;
    // What the shown results came from, until "Новая обработка".
    std::optional<ScoredEntries> sheet_;
    SheetFields sheetFields_;
    // The entries and sex that "Сброс" cleared, until anything else is done.
    struct Cleared {
        std::array<QString, entryBoxCount> entries;
        bool women;
    };
    std::optional<Cleared> cleared_;
};

}  // namespace quorvel::window
