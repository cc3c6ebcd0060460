#include "window_builder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <limits>
#include <ranges>

#include "control_table.h"

namespace quorvel::window {
namespace {

int pixels(int twips) {
    return (twips + twipsPerPixel / 2) / twipsPerPixel;
}

// The application's palette with every role set explicitly, so that a
// control shows the system's colours rather than inheriting its panel's.
QPalette systemPalette() {
    const QPalette app = QApplication::palette();
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            if (r == QPalette::NoRole) continue;
            palette.setColor(g, r, app.color(g, r));
        }
    }
    return palette;
}

QPalette paletteFor(const ControlSpec& spec) {
    QPalette palette = systemPalette();
    const bool hasBackground = !spec.background.isEmpty();
    const bool hasForeground = !spec.foreground.isEmpty();
    switch (spec.kind) {
        case ControlKind::Panel:
            palette.setColor(QPalette::Window, QColor(spec.background));
            // The group box title is drawn in the text or window-text role,
            // depending on the style.
            palette.setColor(QPalette::WindowText, QColor(spec.foreground));
            palette.setColor(QPalette::Text, QColor(spec.foreground));
            break;
        case ControlKind::Label:
        case ControlKind::OptionButton:
            if (hasBackground) palette.setColor(QPalette::Window, QColor(spec.background));
            if (hasForeground) palette.setColor(QPalette::WindowText, QColor(spec.foreground));
            break;
        case ControlKind::ColourButton:
            palette.setColor(QPalette::Button, QColor(spec.background));
            break;
        case ControlKind::EntryBox:
        case ControlKind::Button: break;
    }
    return palette;
}

QWidget* createControl(const ControlSpec& spec, QWidget* parent) {
    switch (spec.kind) {
        case ControlKind::Panel: return new QGroupBox(spec.caption, parent);
        case ControlKind::Label: return new QLabel(spec.caption, parent);
        case ControlKind::EntryBox: {
            auto* box = new QLineEdit(parent);
            box->setMaxLength(std::numeric_limits<int>::max());  // no limit of Qt's 32767 either
            return box;
        }
        case ControlKind::OptionButton: return new QRadioButton(spec.caption, parent);
        case ControlKind::Button:
        case ControlKind::ColourButton: {
            auto* button = new QPushButton(spec.caption, parent);
            button->setAutoDefault(false);  // Enter presses no button
            return button;
        }
    }
    return nullptr;
}

}  // namespace

// The face for every control, chosen once: looking up a face that the
// system lacks for each of a hundred controls costs more than the rest of
// the start-up.
QString controlFace() {
    for (const char* face : {"MS Sans Serif", "PT Sans", "Liberation Sans"}) {
        if (QFontDatabase::hasFamily(face) &&
            QFontDatabase::writingSystems(face).contains(QFontDatabase::Cyrillic)) {
            return face;
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont fontFor(FontStyle style) {
    static const QString face = controlFace();
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(style == FontStyle::LargeBold ? 9.75 : 8.25);
    font.setBold(style != FontStyle::SmallRegular);
    return font;
}

void buildControls(QWidget* clientArea) {
    const std::vector<ControlSpec>& table = controlTable();
    for (const ControlSpec& spec : table) {
        QWidget* parent =
            spec.parent.isEmpty() ? clientArea : clientArea->findChild<QWidget*>(spec.parent);
        QWidget* control = createControl(spec, parent);
        control->setObjectName(spec.name);
        control->setGeometry(pixels(spec.left), pixels(spec.top), pixels(spec.width),
                             pixels(spec.height));
        control->setFont(fontFor(spec.font));
        control->setPalette(paletteFor(spec));
        control->setAutoFillBackground(spec.kind == ControlKind::Panel ||
                                       spec.kind == ControlKind::Label ||
                                       spec.kind == ControlKind::OptionButton);
    }
    // Raising from the back of the list to the front leaves the first-listed
    // sibling on top.
    for (const ControlSpec& spec : std::views::reverse(table)) {
        clientArea->findChild<QWidget*>(spec.name)->raise();
    }

    const std::vector<QString>& order = keyboardOrder();
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(clientArea->findChild<QWidget*>(order[i]),
                             clientArea->findChild<QWidget*>(order[i + 1]));
    }
}

}  // namespace quorvel::window
