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
// Built once for all the controls.
const QPalette& systemPalette() {
    static const QPalette palette = [] {
        const QPalette app = QApplication::palette();
        QPalette explicitRoles;
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto g = static_cast<QPalette::ColorGroup>(group);
                const auto r = static_cast<QPalette::ColorRole>(role);
                if (r == QPalette::NoRole) continue;
                explicitRoles.setColor(g, r, app.color(g, r));
            }
        }
        return explicitRoles;
    }();
    return palette;
}

QPalette paletteFor(const ControlDesign& design) {
    QPalette palette = systemPalette();
    const bool hasBackground = !design.background.isEmpty();
    const bool hasForeground = !design.foreground.isEmpty();
    switch (design.kind) {
        case ControlKind::Panel:
            palette.setColor(QPalette::Window, QColor(design.background));
            // The group box title is drawn in the text or window-text role,
            // depending on the style.
            palette.setColor(QPalette::WindowText, QColor(design.foreground));
            palette.setColor(QPalette::Text, QColor(design.foreground));
            break;
        case ControlKind::OptionButton:
            // A button fills its background from the button role.
            if (hasBackground) palette.setColor(QPalette::Button, QColor(design.background));
            [[fallthrough]];
        case ControlKind::Label:
            if (hasBackground) palette.setColor(QPalette::Window, QColor(design.background));
            if (hasForeground) palette.setColor(QPalette::WindowText, QColor(design.foreground));
            break;
        case ControlKind::ColourButton:
            palette.setColor(QPalette::Button, QColor(design.background));
            break;
        case ControlKind::EntryBox:
        case ControlKind::Button: break;
    }
    return palette;
}

QWidget* createControl(const ControlDesign& design, QWidget* parent) {
    switch (design.kind) {
        case ControlKind::Panel: {
            auto* panel = new QGroupBox(design.caption, parent);
            // Screen readers would otherwise name a panel after the one around it.
            panel->setAccessibleName(design.caption);
            return panel;
        }
        case ControlKind::Label: return new QLabel(design.caption, parent);
        case ControlKind::EntryBox: {
            auto* box = new QLineEdit(parent);
            box->setMaxLength(std::numeric_limits<int>::max());  // no limit of Qt's 32767 either
            return box;
        }
        case ControlKind::OptionButton: return new QRadioButton(design.caption, parent);
        case ControlKind::Button:
        case ControlKind::ColourButton: {
            auto* button = new QPushButton(design.caption, parent);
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
    const std::vector<ControlDesign>& table = controlTable();
    for (const ControlDesign& design : table) {
        QWidget* parent =
            design.parent.isEmpty() ? clientArea : clientArea->findChild<QWidget*>(design.parent);
        QWidget* control = createControl(design, parent);
        control->setObjectName(design.name);
        control->setGeometry(pixels(design.left), pixels(design.top), pixels(design.width),
                             pixels(design.height));
        control->setFont(fontFor(design.font));
        control->setPalette(paletteFor(design));
        control->setAutoFillBackground(design.kind == ControlKind::Panel ||
                                       design.kind == ControlKind::Label ||
                                       design.kind == ControlKind::OptionButton);
    }
    // Raising from the back of the list to the front leaves the first-listed
    // sibling on top.
    for (const ControlDesign& design : std::views::reverse(table)) {
        clientArea->findChild<QWidget*>(design.name)->raise();
    }

    const std::vector<QString>& order = keyboardOrder();
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(clientArea->findChild<QWidget*>(order[i]),
                             clientArea->findChild<QWidget*>(order[i + 1]));
    }
}

}  // namespace quorvel::window
