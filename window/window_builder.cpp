#include "window_builder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <limits>

#include "control_table.h"
#include "qt_text.h"

namespace quorvel::window {
namespace {

using form::ControlDesign;
using form::ControlKind;
using form::FontStyle;
using form::pixels;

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
    const QColor background(qt(design.background));
    const QColor foreground(qt(design.foreground));
    const bool hasBackground = !design.background.empty();
    const bool hasForeground = !design.foreground.empty();
    switch (design.kind) {
        case ControlKind::Panel:
            palette.setColor(QPalette::Window, background);
            // The group box title is drawn in the text or window-text role,
            // depending on the style.
            palette.setColor(QPalette::WindowText, foreground);
            palette.setColor(QPalette::Text, foreground);
            break;
        case ControlKind::OptionButton:
            // A button fills its background from the button role.
            if (hasBackground) palette.setColor(QPalette::Button, background);
            [[fallthrough]];
        case ControlKind::Label:
            if (hasBackground) palette.setColor(QPalette::Window, background);
            if (hasForeground) palette.setColor(QPalette::WindowText, foreground);
            break;
        case ControlKind::ColourButton: palette.setColor(QPalette::Button, background); break;
        case ControlKind::EntryBox:
        case ControlKind::Button: break;
    }
    return palette;
}

QWidget* createControl(const ControlDesign& design, QWidget* parent) {
    const QString caption = qt(design.caption);
    switch (design.kind) {
        case ControlKind::Panel: return new QGroupBox(caption, parent);
        case ControlKind::Label: return new QLabel(caption, parent);
        case ControlKind::EntryBox: {
            auto* box = new QLineEdit(qt(design.initialText), parent);
            box->setMaxLength(std::numeric_limits<int>::max());  // no limit of Qt's 32767 either
            return box;
        }
        case ControlKind::OptionButton: return new QRadioButton(caption, parent);
        case ControlKind::Button:
        case ControlKind::ColourButton: {
            auto* button = new QPushButton(caption, parent);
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
    const std::vector<ControlDesign>& table = form::controlTable();
    for (const ControlDesign& design : table) {
        QWidget* parent =
            design.parent.empty() ? clientArea : clientArea->findChild<QWidget*>(qt(design.parent));
        QWidget* control = createControl(design, parent);
        control->setObjectName(qt(design.name));
        // Screen readers would otherwise name a panel after the one around it.
        if (!design.spokenName.empty() || design.kind == ControlKind::Panel) {
            control->setAccessibleName(qt(design.accessibleName()));
        }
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
    for (auto design = table.rbegin(); design != table.rend(); ++design) {
        clientArea->findChild<QWidget*>(qt(design->name))->raise();
    }

    const std::vector<const ControlDesign*> order = form::keyboardOrder();
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(clientArea->findChild<QWidget*>(qt(order[i]->name)),
                             clientArea->findChild<QWidget*>(qt(order[i + 1]->name)));
    }
}

}  // namespace quorvel::window
