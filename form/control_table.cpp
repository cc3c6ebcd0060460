/*
 * Holds the window's layout as data, one ControlDesign per control, built once and then only
 * searched. Each part function returns a run of controls, and buildTable joins the runs so that a
 * panel stands before its children and siblings go from front to back. The lookups at the end
 * search that one table by name, role or tab stop and return pointers or references into it. Table
 * order is not keyboard order: the Exit button is first in the table but has the last tab stop,
 * 49.
 */
#include "control_table.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "factor_scores.h"
#include "profile_scales.h"

namespace quorvel::form {
namespace {

using K = ControlKind;
using F = FontStyle;

// The input panel, its labels and its option buttons share this colour, so that the children blend
// into the panel. The entry boxes set no background and take the system's.
const std::string inputPanelColour = "#C0FFFF";

// The caption without its quotes, as a screen reader should say it.
std::string spoken(std::string_view caption) {
    std::string text(caption);
    std::erase(text, '"');
    return text;
}

// The window's own children, front to back.
std::vector<ControlDesign> windowChildren() {
    // Designators must follow the order of ControlDesign's members, and a member left out keeps
    // its default, so these controls, with no parent, sit in the client area itself. Frame4 has to
    // come before Frame1: it starts at 6840 while Frame1 reaches 120 + 6855 = 6975, so they
    // overlap by 135 twips, 9 pixels, and the earlier one is in front.
    return {
        {.name = "Command17",
         .kind = K::Button,
         .caption = "Выход",
         .left = 6360,
         .top = 7680,
         .width = 3375,
         .height = 375,
         .font = F::LargeBold,
         .tabStop = 49,
         .role = Role::Exit},
        {.name = "Command16",
         .kind = K::Button,
         .caption = "Новая обработка",
         .left = 2760,
         .top = 7680,
         .width = 3375,
         .height = 375,
         .font = F::LargeBold,
         .tabStop = 48,
         .role = Role::NewProcessing},
        {.name = "Frame4",
         .kind = K::Panel,
         .caption = "\"Психологический\" пол",
         .left = 2760,
         .top = 6840,
         .width = 6975,
         .height = 735,
         .background = "#FFC0FF",
         .foreground = "#800080",
         .font = F::LargeBold},
        {.name = "Frame1",
         .kind = K::Panel,
         .caption = "Велиора ",
         .left = 2760,
         .top = 120,
         .width = 6975,
         .height = 6855,
         .background = "#C000C0",
         .foreground = "#FFC0FF",
         .font = F::LargeBold},
        {.name = "Frame16pf",
         .kind = K::Panel,
         .caption = "Введите данные 16PF",
         .left = 240,
         .top = 120,
         .width = 2295,
         .height = 8175,
         .background = inputPanelColour,
         .foreground = "#008080",
         .font = F::SmallBold},
    };
}

// The input panel, where the sex and the age come first.
std::vector<ControlDesign> sexAndAge() {
    // Both option buttons have the role SexOption, and the subject tells which sex each one
    // selects. The age box takes tab stop 3, and factorRows goes on from 4.
    return {
        {.name = "Label1",
         .kind = K::Label,
         .parent = "Frame16pf",
         .caption = "Пол",
         .left = 120,
         .top = 480,
         .width = 375,
         .height = 255,
         .background = inputPanelColour,
         .foreground = "#008080",
         .font = F::SmallBold},
        {.name = "Man",
         .kind = K::OptionButton,
         .parent = "Frame16pf",
         .caption = "Man",
         .left = 600,
         .top = 480,
         .width = 615,
         .height = 255,
         .background = inputPanelColour,
         .font = F::SmallRegular,
         .tabStop = 1,
         .role = Role::SexOption,
         .subject = "Male"},
        {.name = "Women",
         .kind = K::OptionButton,
         .parent = "Frame16pf",
         .caption = "Woman",
         .left = 1320,
         .top = 480,
         .width = 855,
         .height = 255,
         .background = inputPanelColour,
         .font = F::SmallRegular,
         .tabStop = 2,
         .role = Role::SexOption,
         .subject = "Female"},
        {.name = "Label2",
         .kind = K::Label,
         .parent = "Frame16pf",
         .caption = "Возраст",
         .left = 120,
         .top = 1080,
         .width = 735,
         .height = 255,
         .background = inputPanelColour,
         .foreground = "#008080",
         .font = F::SmallBold},
        {.name = "Age",
         .kind = K::EntryBox,
         .parent = "Frame16pf",
         .left = 1680,
         .top = 1080,
         .width = 375,
         .height = 285,
         .font = F::SmallRegular,
         .tabStop = 3,
         .spokenName = "Возраст",
         .role = Role::Entry,
         .subject = "Age"},
    };
}

// The input panel's sixteen factor rows, 360 twips apart.
std::vector<ControlDesign> factorRows() {
    std::vector<ControlDesign> table;
    for (int row = 0; row < 16; ++row) {
        // Index 0 is passed over because the age box is built in sexAndAge: row 0 takes name 1 and
        // row 15 takes name 16.
        const std::string factor(entryBoxNames[std::size_t(row) + 1]);
        // The last row starts at 1560 + 360 * 15 = 6960 and its box ends at 7245, clear of the
        // buttons at 7440.
        const int top = 1560 + 360 * row;
        // Label1 and Label2 belong to the sex and the age, so the rows run from Label3 to Label18,
        // and the scale panels go on from Label19.
        table.push_back({.name = "Label" + std::to_string(3 + row),
                         .kind = K::Label,
                         .parent = "Frame16pf",
                         .caption = "Фактор \"" + factor + "\"",
                         .left = 120,
                         .top = top,
                         .width = 1215,
                         .height = 255,
                         .background = inputPanelColour,
                         .foreground = "#008080",
                         .font = F::SmallBold});
        // Name and subject are both the factor, so a search by either finds this box. The tab
        // stops run from 4 to 19, just before the Enter button's 20.
        table.push_back({.name = factor,
                         .kind = K::EntryBox,
                         .parent = "Frame16pf",
                         .left = 1680,
                         .top = top,
                         .width = 375,
                         .height = 285,
                         .font = F::SmallRegular,
                         .tabStop = 4 + row,
                         .spokenName = "Фактор " + factor,
                         .role = Role::Entry,
                         .subject = factor});
    }
    return table;
}

// The input panel's two buttons.
std::vector<ControlDesign> inputButtons() {
    std::vector<ControlDesign> table;
    table.push_back({.name = "Command1",
                     .kind = K::ColourButton,
                     .parent = "Frame16pf",
                     .caption = "Ввод",
                     .left = 120,
                     .top = 7440,
                     .width = 975,
                     .height = 375,
                     .background = "#80FFFF",
                     .font = F::SmallBold,
                     .tabStop = 20,
                     .role = Role::Enter});
    table.push_back({.name = "Command2",
                     .kind = K::ColourButton,
                     .parent = "Frame16pf",
                     .caption = "Сброс",
                     .left = 1200,
                     .top = 7440,
                     .width = 975,
                     .height = 375,
                     .background = "#80FFFF",
                     .font = F::SmallBold,
                     .tabStop = 21,
                     .role = Role::Reset});
    return table;
}

// The results panel: the men's and the women's panels, six rows each, a
// result box and its "?" button one after the other in the keyboard
// order. The widest captions reach one pixel under their result box,
// which stays in front of them.
struct ScalePanel {
    std::string name, caption, background, captionColour, buttonFace;
    int top;
    const std::array<ProfileScale, 6>& scales;
    // Labels and buttons count up by one a row, tab stops by two, since each row has a box and a
    // button. The men's panel uses Label19 to Label24, Command3 to Command8 and stops 22 to 33, so
    // the women's starts at 25, 9 and 34.
    int firstLabel, firstButton, firstTabStop;
    std::array<int, 6> labelWidths;
};
const std::array<ScalePanel, 2>& scalePanels() {
    static const std::array<ScalePanel, 2> panels = {{
        {"Frame2",
         "Мужчины",
         "#C00000",
         "#FFC0C0",
         "#FFC0C0",
         240,
         menScales,
         19,
         3,
         22,
         {4455, 4455, 3975, 4575, 4695, 3375}},
        {"Frame3",
         "Женщины",
         "#0000C0",
         "#C0C0FF",
         "#C0C0FF",
         3480,
         womenScales,
         25,
         9,
         34,
         {3855, 4695, 3855, 3615, 4455, 4455}},
    }};
    return panels;
}

// One scale panel: its frame, then each row's result box, "?" button and caption.
void addScalePanel(std::vector<ControlDesign>& table, const ScalePanel& panel) {
    // The frame goes in before its rows to keep panels ahead of their children. The women's panel
    // ends at 3480 + 3135 = 6615 inside Frame1, above 6720, where Frame4 begins to cover it.
    table.push_back({.name = panel.name,
                     .kind = K::Panel,
                     .parent = "Frame1",
                     .caption = panel.caption,
                     .left = 120,
                     .top = panel.top,
                     .width = 6735,
                     .height = 3135,
                     .background = panel.background,
                     .foreground = panel.captionColour,
                     .font = F::LargeBold});
    for (int row = 0; row < 6; ++row) {
        const ProfileScale& scale = panel.scales[std::size_t(row)];
        const std::string id(scale.id);
        const int top = 240 + 480 * row;
        // Result boxes are of the same kind as the boxes for input, so only Role::Result marks
        // them as output. The box must be added before the row's label to lie in front of it.
        table.push_back({.name = id,
                         .kind = K::EntryBox,
                         .parent = panel.name,
                         .left = 4800,
                         .top = top,
                         .width = 735,
                         .height = (id == "FM1" || id == "FM2") ? 360 : 375,
                         .font = F::LargeBold,
                         .tabStop = panel.firstTabStop + 2 * row,
                         .spokenName = spoken(scale.caption),
                         // As designed, FW3 alone starts with something in it: a space.
                         .initialText = id == "FW3" ? " " : "",
                         .role = Role::Result,
                         .subject = id});
        // The button has the same subject as its row's box, so controlWith needs the role to
        // choose between them. Its tab stop is the box's plus one: in row 2 of the men's panel, 26
        // for the box and 27 for the button.
        table.push_back({.name = "Command" + std::to_string(panel.firstButton + row),
                         .kind = K::ColourButton,
                         .parent = panel.name,
                         .caption = "?",
                         .left = 5760,
                         .top = top,
                         .width = 855,
                         .height = 375,
                         .background = panel.buttonFace,
                         .font = F::LargeBold,
                         .tabStop = panel.firstTabStop + 2 * row + 1,
                         .spokenName = "Пояснение к шкале " + spoken(scale.caption),
                         .role = Role::Explain,
                         .subject = id});
        // Starting 120 lower and being 255 high, the caption ends level with the bottom of a box
        // of 375.
        table.push_back({.name = "Label" + std::to_string(panel.firstLabel + row),
                         .kind = K::Label,
                         .parent = panel.name,
                         .caption = std::string(scale.caption),
                         .left = 120,
                         .top = top + 120,
                         .width = panel.labelWidths[std::size_t(row)],
                         .height = 255,
                         .background = panel.background,
                         .foreground = "#FFFFFF",
                         .font = F::LargeBold});
    }
}

std::vector<ControlDesign> resultsPanels() {
    std::vector<ControlDesign> table;
    for (const ScalePanel& panel : scalePanels()) addScalePanel(table, panel);
    return table;
}

// The psychological-sex panel. Command15 starts 15 twips before the
// panel's right edge, so the panel hides all but a sliver of it; it
// takes the focus in its turn and explains nothing.
std::vector<ControlDesign> psychologicalSexPanel() {
    std::vector<ControlDesign> table;
    // The stops go on from the women's panel, which ends at 45. enterOutcome files the verdict
    // under this same subject.
    table.push_back({.name = "Psex",
                     .kind = K::EntryBox,
                     .parent = "Frame4",
                     .left = 1560,
                     .top = 240,
                     .width = 3975,
                     .height = 375,
                     .font = F::LargeBold,
                     .tabStop = 46,
                     .spokenName = "Психологический пол",
                     .role = Role::Result,
                     .subject = std::string(verdictSubject)});
    // With no role set it stays Role::None, so controlsWith(Role::Explain) gives just the twelve
    // buttons of the scales, while the tab stop still brings this one into keyboardOrder.
    table.push_back({.name = "Command15",
                     .kind = K::ColourButton,
                     .parent = "Frame4",
                     .caption = "?",
                     .left = 6960,
                     .top = 240,
                     .width = 855,
                     .height = 375,
                     .background = "#FF00FF",
                     .font = F::LargeBold,
                     .tabStop = 47});
    return table;
}

// The window's controls, front to back: the window's own, then each panel's.
std::vector<ControlDesign> buildTable() {
    std::vector<ControlDesign> table;
    // windowChildren must lead because it holds Frame16pf, Frame1 and Frame4, which the later
    // parts name as parents. A new part has to have the same signature and stand after the one
    // that adds its panel.
    for (const auto part : {windowChildren, sexAndAge, factorRows, inputButtons, resultsPanels,
                            psychologicalSexPanel}) {
        std::vector<ControlDesign> controls = part();
        table.insert(table.end(), std::make_move_iterator(controls.begin()),
                     std::make_move_iterator(controls.end()));
    }
    return table;
}

}  // namespace

const std::vector<ControlDesign>& controlTable() {
    // Built on the first call, once even if several threads make it together, and never changed
    // after, so pointers and references into it stay valid until static objects are destroyed.
    static const std::vector<ControlDesign> table = buildTable();
    return table;
}

const ControlDesign& design(std::string_view name) {
    const std::vector<ControlDesign>& table = controlTable();
    // The search result is dereferenced directly, which is why the name has to be in the table.
    return *std::find_if(table.begin(), table.end(),
                         [name](const ControlDesign& control) { return control.name == name; });
}

// For Role::Entry this gives the age box and then the factors in the order of entryBoxNames; for
// Role::Result, the men's six, the women's six and the verdict.
std::vector<const ControlDesign*> controlsWith(Role role) {
    std::vector<const ControlDesign*> found;
    for (const ControlDesign& control : controlTable()) {
        if (control.role == role) found.push_back(&control);
    }
    return found;
}

const ControlDesign& controlWith(Role role, std::string_view subject) {
    const std::vector<ControlDesign>& table = controlTable();
    return *std::find_if(table.begin(), table.end(), [&](const ControlDesign& control) {
        // An empty subject matches on the role alone, and the first in table order wins. That is
        // enough for Exit or Reset, which one control has, but Role::Entry without a subject gives
        // the age box.
        return control.role == role && (subject.empty() || control.subject == subject);
    });
}

std::vector<const ControlDesign*> keyboardOrder() {
    std::vector<const ControlDesign*> order;
    for (const ControlDesign& control : controlTable()) {
        // Panels and labels keep the default 0 and are left out; the rest are numbered from 1 to
        // 49 without gaps.
        if (control.tabStop > 0) order.push_back(&control);
    }
    // std::sort does not keep equal elements in their order, so no two controls may share a tab
    // stop, or their places would be unspecified.
    std::sort(order.begin(), order.end(), [](const ControlDesign* a, const ControlDesign* b) {
        return a->tabStop < b->tabStop;
    });
    return order;
}

}  // namespace quorvel::form
