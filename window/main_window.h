#pragma once

#include <QMainWindow>
#include <array>

#include "factor_scores.h"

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

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    void enter();          // "Ввод": check the entries, then score
    void clearEntries();   // "Сброс" and Esc
    void newProcessing();  // "Новая обработка"
    void connectCommands();
    void buildMenu();

    std::array<QLineEdit*, entryBoxCount> entries_{};
    std::array<QLineEdit*, 13> results_{};  // FM1..FM6, FW1..FW6, Psex
    QRadioButton* man_ = nullptr;
    QRadioButton* women_ = nullptr;
};

}  // namespace quorvel::window
