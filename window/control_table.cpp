/*
 * Builds the list of the window's controls and the list of names that gives the Tab order. The
 * table starts from literal rows and grows by loops for the factor rows and the two result panels,
 * so the order of the push_back calls is itself data: it decides which sibling is in front and
 * puts a panel ahead of its children. The two lists are tied only by the control names, so a
 * control renamed in one has to be renamed in the other.
 */
#include "control_table.h"

#include <array>

#include "profile_scales.h"

namespace quorvel::window {
namespace {

using K = ControlKind;
using F = FontStyle;

// Shared by the input panel and the labels and options on it, so that they blend into it. It is
// set up during static initialisation, so controlTable must not be called from another file's
// static initialiser, which might run earlier.
const QString inputPanelColour = "#C0FFFF";

std::vector<ControlDesign> buildTable() {
    std::vector<ControlDesign> table = {
        // The window's own children, front to back.
        {"Command17", K::Button, "", "Выход", 6360, 7680, 3375, 375, "", "", F::LargeBold},
        {"Command16", K::Button, "", "Новая обработка", 2760, 7680, 3375, 375, "", "",
         F::LargeBold},
        {"Frame4", K::Panel, "", "\"Психологический\" пол", 2760, 6840, 6975, 735, "#FFC0FF",
         "#800080", F::LargeBold},
        {"Frame1", K::Panel, "", "Велиора ", 2760, 120, 6975, 6855, "#C000C0", "#FFC0FF",
         F::LargeBold},
        {"Frame16pf", K::Panel, "", "Введите данные 16PF", 240, 120, 2295, 8175, inputPanelColour,
         "#008080", F::SmallBold},

        // The input panel.
        {"Label1", K::Label, "Frame16pf", "Пол", 120, 480, 375, 255, inputPanelColour, "#008080",
         F::SmallBold},
        {"Man", K::OptionButton, "Frame16pf", "Man", 600, 480, 615, 255, inputPanelColour, "",
         F::SmallRegular},
        {"Women", K::OptionButton, "Frame16pf", "Woman", 1320, 480, 855, 255, inputPanelColour, "",
         F::SmallRegular},
        {"Label2", K::Label, "Frame16pf", "Возраст", 120, 1080, 735, 255, inputPanelColour,
         "#008080", F::SmallBold},
        {"Age", K::EntryBox, "Frame16pf", "", 1680, 1080, 375, 285, "", "", F::SmallRegular},
    };

    // The sixteen factor rows, 360 twips apart.
    const std::array<const char*, 16> factors = {"A", "B", "C", "E", "F",  "G",  "H",  "I",
                                                 "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"};
    for (int row = 0; row < 16; ++row) {
        const QString factor = factors[row];
        // Row 0 starts at 1560 and row 15 at 1560 + 360 * 15 = 6960; its box, 285 high, ends at
        // 7245, above the two buttons at 7440.
        const int top = 1560 + 360 * row;
        // Label1 and Label2 are taken by the literal rows, so the factors run from Label3 to
        // Label18, and the men's panel goes on from 19.
        table.push_back({"Label" + QString::number(3 + row), K::Label, "Frame16pf",
                         "Фактор \"" + factor + "\"", 120, top, 1215, 255, inputPanelColour,
                         "#008080", F::SmallBold});
        // The entry box is named by the bare factor, such as "Q1", which is how the keyboard order
        // refers to it.
        table.push_back(
            {factor, K::EntryBox, "Frame16pf", "", 1680, top, 375, 285, "", "", F::SmallRegular});
    }
    table.push_back({"Command1", K::ColourButton, "Frame16pf", "Ввод", 120, 7440, 975, 375,
                     "#80FFFF", "", F::SmallBold});
    table.push_back({"Command2", K::ColourButton, "Frame16pf", "Сброс", 1200, 7440, 975, 375,
                     "#80FFFF", "", F::SmallBold});

    // The results panel: the men's and the women's panels, six rows each. The
    // widest captions reach one pixel under their result box, which stays in
    // front of them.
    struct ScalePanel {
        QString name, caption, background, captionColour, buttonFace;
        int top;
        // A reference, not a copy: the scales are read in place and must outlive the loop below.
        const std::array<ProfileScale, 6>& scales;
        // The numbers that the first row's label and "?" button get in their names; the row is
        // added to them. The men's labels are 19 to 24 and buttons 3 to 8, so the women's have to
        // start at 25 and 9 to keep the names unique.
        int firstLabel, firstButton;
        std::array<int, 6> labelWidths;
    };
    // The men's panel ends at 240 + 3135 = 3375 and the women's starts at 3480, which leaves 105
    // twips, or seven pixels, between them.
    const std::array<ScalePanel, 2> panels = {{
        {"Frame2",
         "Мужчины",
         "#C00000",
         "#FFC0C0",
         "#FFC0C0",
         240,
         menScales,
         19,
         3,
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
         {3855, 4695, 3855, 3615, 4455, 4455}},
    }};
    for (const ScalePanel& panel : panels) {
        table.push_back({panel.name, K::Panel, "Frame1", panel.caption, 120, panel.top, 6735, 3135,
                         panel.background, panel.captionColour, F::LargeBold});
        for (int row = 0; row < 6; ++row) {
            const ProfileScale& scale = panel.scales[row];
            const QString id = QString::fromUtf8(scale.id.data(), qsizetype(scale.id.size()));
            const int boxHeight = (id == "FM1" || id == "FM2") ? 360 : 375;
            // The box goes into the table before its label, and so lies in front of it. A label
            // 4695 wide starts at 120 and ends at 4815, 15 twips past the box's left edge at 4800.
            table.push_back({id, K::EntryBox, panel.name, "", 4800, 240 + 480 * row, 735, boxHeight,
                             "", "", F::LargeBold});
            table.push_back({"Command" + QString::number(panel.firstButton + row), K::ColourButton,
                             panel.name, "?", 5760, 240 + 480 * row, 855, 375, panel.buttonFace, "",
                             F::LargeBold});
            // The label starts 120 twips below its row's top, so that its bottom meets that of a
            // box 375 high: in row 0 both 360 + 255 and 240 + 375 make 615.
            table.push_back(
                {"Label" + QString::number(panel.firstLabel + row), K::Label, panel.name,
                 QString::fromUtf8(scale.caption.data(), qsizetype(scale.caption.size())), 120,
                 360 + 480 * row, panel.labelWidths[row], 255, panel.background, "#FFFFFF",
                 F::LargeBold});
        }
    }

    // The psychological-sex panel. Command15 starts 15 twips before the
    // panel's right edge, so the panel hides all but a sliver of it.
    table.push_back(
        {"Psex", K::EntryBox, "Frame4", "", 1560, 240, 3975, 375, "", "", F::LargeBold});
    table.push_back({"Command15", K::ColourButton, "Frame4", "?", 6960, 240, 855, 375, "#FF00FF",
                     "", F::LargeBold});
    return table;
}

}  // namespace

const std::vector<ControlDesign>& controlTable() {
    // Built at the first call and kept until the program ends, so the reference stays valid and
    // later calls cost nothing.
    static const std::vector<ControlDesign> table = buildTable();
    return table;
}

const std::vector<QString>& keyboardOrder() {
    // Panels and labels are left out, as they are no stops for typing. In the result panels each
    // box is followed by its own "?" button.
    static const std::vector<QString> order = {
        "Man",       "Women",     "Age",       "A",         "B",         "C",         "E",
        "F",         "G",         "H",         "I",         "L",         "M",         "N",
        "O",         "Q1",        "Q2",        "Q3",        "Q4",        "Command1",  "Command2",
        "FM1",       "Command3",  "FM2",       "Command4",  "FM3",       "Command5",  "FM4",
        "Command6",  "FM5",       "Command7",  "FM6",       "Command8",  "FW1",       "Command9",
        "FW2",       "Command10", "FW3",       "Command11", "FW4",       "Command12", "FW5",
        "Command13", "FW6",       "Command14", "Psex",      "Command15", "Command16", "Command17"};
    return order;
}

}  // namespace quorvel::window
