#pragma once

#include <QString>
#include <vector>

namespace quorvel::window {

enum class ControlKind { Panel, Label, EntryBox, OptionButton, Button, ColourButton };

enum class FontStyle {
    SmallBold,     // 8.25 pt bold
    SmallRegular,  // 8.25 pt regular
    LargeBold,     // 9.75 pt bold
};

// One control of the window, as designed: place and size in twips relative
// to its container, colours as #RRGGBB (empty for the system's colours).
// For a panel the foreground is its caption colour; for a colour button the
// background is its face.
struct ControlDesign {
    QString name;
    ControlKind kind;
    QString parent;  // empty: the window's client area
    QString caption;
    int left, top, width, height;
    QString background;
    QString foreground;
    FontStyle font;
};

inline constexpr int twipsPerPixel = 15;
inline constexpr int clientWidthTwips = 10740;
inline constexpr int clientHeightTwips = 8070;

// Every control of the window. Siblings are listed from front to back, and
// a panel comes before its children.
const std::vector<ControlDesign>& controlTable();

// The keyboard order: Tab goes forward through it, Shift+Tab back.
const std::vector<QString>& keyboardOrder();

}  // namespace quorvel::window
