#pragma once

#include <QMainWindow>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "control_table.h"
#include "factor_scores.h"
#include "result_sheet.h"

class QLineEdit;
class QPrinter;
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

    // Ctrl+P: the result sheet of the last scored "Ввод" in Qt's print
    // preview, where it is printed or saved as PDF. Nothing without a result.
    void previewSheet();

    // Paints that sheet onto a printer; false if there is none or it failed.
    bool printSheet(QPrinter& printer) const;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    void enter();          // "Ввод": check the entries, then score
    void clearEntries();   // "Сброс" and Esc
    void newProcessing();  // "Новая обработка"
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
};

}  // namespace quorvel::window
