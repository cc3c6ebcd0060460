#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::form {

enum class ControlKind { Panel, Label, EntryBox, OptionButton, Button, ColourButton };

enum class FontStyle {
    SmallBold,     // 8.25 pt bold
    SmallRegular,  // 8.25 pt regular
    LargeBold,     // 9.75 pt bold
};

// What a control does, for the front ends to bind their behaviour to.
enum class Role {
    None,           // a panel, a label, Command15
    Enter,          // "Ввод"
    Reset,          // "Сброс", and Esc
    NewProcessing,  // "Новая обработка"
    Exit,           // "Выход"
    Explain,        // a "?" button: shows the interpretation text of scale `subject`
    SexOption,      // `subject` is "Male" or "Female"
    Entry,          // the entry box of `subject`, an EntryBox name
    Result,         // the result box of `subject`: a scale id, or "Psex"
};

// One control of the window, as designed: place and size in twips relative
// to its container, colours as #RRGGBB (empty for the system's colours).
// For a panel the foreground is its caption colour; for a colour button the
// background is its face.
struct ControlDesign {
    std::string name{};
    ControlKind kind = ControlKind::Label;
    std::string parent{};  // empty: the window's client area
    std::string caption{};
    int left = 0, top = 0, width = 0, height = 0;
    std::string background{};
    std::string foreground{};
    FontStyle font = FontStyle::SmallBold;
    int tabStop = 0;            // place in the keyboard order from 1; 0 takes no focus
    std::string spokenName{};   // the name a screen reader gives (empty: the caption)
    std::string initialText{};  // what an entry or result box holds at start
    Role role = Role::None;
    std::string subject{};  // what the role is about (see Role)

    // What a screen reader calls the control.
    const std::string& accessibleName() const { return spokenName.empty() ? caption : spokenName; }
};

inline constexpr int twipsPerPixel = 15;

// Twips to pixels at 96 dots per inch, to the nearest pixel.
constexpr int pixels(int twips) {
    return (twips + twipsPerPixel / 2) / twipsPerPixel;
}
inline constexpr int clientWidthTwips = 10740;
inline constexpr int clientHeightTwips = 8070;
inline constexpr std::string_view clientBackground = "#C0C0C0";
inline constexpr std::string_view windowName = "Form1";
// The subject of the result box that shows the psychological sex.
inline constexpr std::string_view verdictSubject = "Psex";
inline constexpr std::string_view windowCaption = "Велиора 16-PF ";

// Every control of the window. Siblings are listed from front to back, and
// a panel comes before its children.
const std::vector<ControlDesign>& controlTable();

// The control of that name; it must be one of the table's.
const ControlDesign& design(std::string_view name);

// The controls that take the focus, in the keyboard order: Tab goes forward
// through it, Shift+Tab back.
std::vector<const ControlDesign*> keyboardOrder();

// The controls of a role, in the table's order.
std::vector<const ControlDesign*> controlsWith(Role role);

// The one control of a role (and subject, for the roles that have one); it
// must be in the table.
const ControlDesign& controlWith(Role role, std::string_view subject = {});

}  // namespace quorvel::form
