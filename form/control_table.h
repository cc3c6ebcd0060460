#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::form {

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
    std::string name;
    ControlKind kind;
    std::string parent;  // empty: the window's client area
    std::string caption;
    int left, top, width, height;
    std::string background;
    std::string foreground;
    FontStyle font;
    int tabStop;              // place in the keyboard order from 1; 0 takes no focus
    std::string spokenName;   // the name a screen reader gives (empty: the caption)
    std::string initialText;  // what an entry or result box holds at start
    std::string explains;     // for a "?" button, the id of its scale

    ControlDesign(std::string name, ControlKind kind, std::string parent, std::string caption,
                  int left, int top, int width, int height, std::string background,
                  std::string foreground, FontStyle font, int tabStop = 0,
                  std::string spokenName = {}, std::string initialText = {},
                  std::string explains = {})
        : name(std::move(name)),
          kind(kind),
          parent(std::move(parent)),
          caption(std::move(caption)),
          left(left),
          top(top),
          width(width),
          height(height),
          background(std::move(background)),
          foreground(std::move(foreground)),
          font(font),
          tabStop(tabStop),
          spokenName(std::move(spokenName)),
          initialText(std::move(initialText)),
          explains(std::move(explains)) {}

    // What a screen reader calls the control.
    const std::string& accessibleName() const { return spokenName.empty() ? caption : spokenName; }
};

inline constexpr int twipsPerPixel = 15;
inline constexpr int clientWidthTwips = 10740;
inline constexpr int clientHeightTwips = 8070;
inline constexpr std::string_view clientBackground = "#C0C0C0";
inline constexpr std::string_view windowName = "Form1";
inline constexpr std::string_view windowCaption = "Велиора 16-PF ";

// Every control of the window. Siblings are listed from front to back, and
// a panel comes before its children.
const std::vector<ControlDesign>& controlTable();

// The control of that name; it must be one of the table's.
const ControlDesign& design(std::string_view name);

// The controls that take the focus, in the keyboard order: Tab goes forward
// through it, Shift+Tab back.
std::vector<const ControlDesign*> keyboardOrder();

}  // namespace quorvel::form
