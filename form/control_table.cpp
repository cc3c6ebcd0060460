#include "control_table.h"

#include <algorithm>
#include <array>

#include "factor_scores.h"
#include "profile_scales.h"

namespace quorvel::form {
namespace {

using K = ControlKind;
using F = FontStyle;

const std::string inputPanelColour = "#C0FFFF";

// The caption without its quotes, as a screen reader should say it.
std::string spoken(std::string_view caption) {
    std::string text(caption);
    std::erase(text, '"');
    return text;
}

std::vector<ControlDesign> buildTable() {
    std::vector<ControlDesign> table = {
        // The window's own children, front to back.
        {"Command17", K::Button, "", "Выход", 6360, 7680, 3375, 375, "", "", F::LargeBold, 49},
        {"Command16", K::Button, "", "Новая обработка", 2760, 7680, 3375, 375, "", "", F::LargeBold,
         48},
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
         F::SmallRegular, 1},
        {"Women", K::OptionButton, "Frame16pf", "Woman", 1320, 480, 855, 255, inputPanelColour, "",
         F::SmallRegular, 2},
        {"Label2", K::Label, "Frame16pf", "Возраст", 120, 1080, 735, 255, inputPanelColour,
         "#008080", F::SmallBold},
        {"Age", K::EntryBox, "Frame16pf", "", 1680, 1080, 375, 285, "", "", F::SmallRegular, 3,
         "Возраст"},
    };

    // The sixteen factor rows, 360 twips apart.
    for (int row = 0; row < 16; ++row) {
        const std::string factor(entryBoxNames[std::size_t(row) + 1]);
        const int top = 1560 + 360 * row;
        table.push_back({"Label" + std::to_string(3 + row), K::Label, "Frame16pf",
                         "Фактор \"" + factor + "\"", 120, top, 1215, 255, inputPanelColour,
                         "#008080", F::SmallBold});
        table.push_back({factor, K::EntryBox, "Frame16pf", "", 1680, top, 375, 285, "", "",
                         F::SmallRegular, 4 + row, "Фактор " + factor});
    }
    table.push_back({"Command1", K::ColourButton, "Frame16pf", "Ввод", 120, 7440, 975, 375,
                     "#80FFFF", "", F::SmallBold, 20});
    table.push_back({"Command2", K::ColourButton, "Frame16pf", "Сброс", 1200, 7440, 975, 375,
                     "#80FFFF", "", F::SmallBold, 21});

    // The results panel: the men's and the women's panels, six rows each, a
    // result box and its "?" button one after the other in the keyboard
    // order. The widest captions reach one pixel under their result box,
    // which stays in front of them.
    struct ScalePanel {
        std::string name, caption, background, captionColour, buttonFace;
        int top;
        const std::array<ProfileScale, 6>& scales;
        int firstLabel, firstButton, firstTabStop;
        std::array<int, 6> labelWidths;
    };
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
    for (const ScalePanel& panel : panels) {
        table.push_back({panel.name, K::Panel, "Frame1", panel.caption, 120, panel.top, 6735, 3135,
                         panel.background, panel.captionColour, F::LargeBold});
        for (int row = 0; row < 6; ++row) {
            const ProfileScale& scale = panel.scales[std::size_t(row)];
            const std::string id(scale.id);
            const int boxHeight = (id == "FM1" || id == "FM2") ? 360 : 375;
            // As designed, FW3 alone starts with something in it: a single space.
            const std::string initialText = id == "FW3" ? " " : "";
            table.push_back({id, K::EntryBox, panel.name, "", 4800, 240 + 480 * row, 735, boxHeight,
                             "", "", F::LargeBold, panel.firstTabStop + 2 * row,
                             spoken(scale.caption), initialText});
            table.push_back({"Command" + std::to_string(panel.firstButton + row), K::ColourButton,
                             panel.name, "?", 5760, 240 + 480 * row, 855, 375, panel.buttonFace, "",
                             F::LargeBold, panel.firstTabStop + 2 * row + 1,
                             "Пояснение к шкале " + spoken(scale.caption), "", id});
            table.push_back({"Label" + std::to_string(panel.firstLabel + row), K::Label, panel.name,
                             std::string(scale.caption), 120, 360 + 480 * row,
                             panel.labelWidths[std::size_t(row)], 255, panel.background, "#FFFFFF",
                             F::LargeBold});
        }
    }

    // The psychological-sex panel. Command15 starts 15 twips before the
    // panel's right edge, so the panel hides all but a sliver of it; it
    // takes the focus in its turn and explains nothing.
    table.push_back({"Psex", K::EntryBox, "Frame4", "", 1560, 240, 3975, 375, "", "", F::LargeBold,
                     46, "Психологический пол"});
    table.push_back({"Command15", K::ColourButton, "Frame4", "?", 6960, 240, 855, 375, "#FF00FF",
                     "", F::LargeBold, 47});
    return table;
}

}  // namespace

const std::vector<ControlDesign>& controlTable() {
    static const std::vector<ControlDesign> table = buildTable();
    return table;
}

const ControlDesign& design(std::string_view name) {
    const std::vector<ControlDesign>& table = controlTable();
    return *std::find_if(table.begin(), table.end(),
                         [name](const ControlDesign& control) { return control.name == name; });
}

std::vector<const ControlDesign*> keyboardOrder() {
    std::vector<const ControlDesign*> order;
    for (const ControlDesign& control : controlTable()) {
        if (control.tabStop > 0) order.push_back(&control);
    }
    std::sort(order.begin(), order.end(), [](const ControlDesign* a, const ControlDesign* b) {
        return a->tabStop < b->tabStop;
    });
    return order;
}

}  // namespace quorvel::form
