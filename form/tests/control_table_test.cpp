/*
 * Holds the form's control table to fixed expectations. One test compares the names from
 * keyboardOrder() with a written-out list, another walks controlTable() in its stored order, and
 * the last looks single controls up by name through design(). The tests share no state, so a
 * control that is renamed or moved in the keyboard order needs the same change in the list here.
 */
#include "control_table.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel::form {
namespace {

TEST(ControlTable, KeyboardOrderIsTheWindowsOrder) {
    const std::vector<std::string> expected = {
        "Man",       "Women",     "Age",       "A",         "B",         "C",         "E",
        "F",         "G",         "H",         "I",         "L",         "M",         "N",
        "O",         "Q1",        "Q2",        "Q3",        "Q4",        "Command1",  "Command2",
        "FM1",       "Command3",  "FM2",       "Command4",  "FM3",       "Command5",  "FM4",
        "Command6",  "FM5",       "Command7",  "FM6",       "Command8",  "FW1",       "Command9",
        "FW2",       "Command10", "FW3",       "Command11", "FW4",       "Command12", "FW5",
        "Command13", "FW6",       "Command14", "Psex",      "Command15", "Command16", "Command17"};
    std::vector<std::string> order;
    for (const ControlDesign* control : keyboardOrder()) order.push_back(control->name);
    EXPECT_EQ(order, expected);
    // Each stop is numbered once.
    std::set<int> stops;
    // A set drops repeats, so two controls with the same tabStop would leave it smaller than the
    // list of names.
    for (const ControlDesign* control : keyboardOrder()) stops.insert(control->tabStop);
    EXPECT_EQ(stops.size(), expected.size());
}

TEST(ControlTable, NamesAreUniqueAndParentsComeFirst) {
    std::set<std::string> seen;
    for (const ControlDesign& control : controlTable()) {
        // The parent is looked up before the control's own name goes in, so a control that names
        // itself as parent fails too.
        EXPECT_TRUE(control.parent.empty() || seen.contains(control.parent)) << control.name;
        EXPECT_TRUE(seen.insert(control.name).second) << control.name;
    }
}

TEST(ControlTable, QuestionButtonsExplainTheScaleOfTheirRow) {
    // Only the ends of each run are sampled: Command3 to FM1 and Command8 to FM6, then Command9 to
    // FW1 and Command14 to FW6.
    EXPECT_EQ(design("Command3").subject, "FM1");
    EXPECT_EQ(design("Command8").subject, "FM6");
    EXPECT_EQ(design("Command9").subject, "FW1");
    EXPECT_EQ(design("Command14").subject, "FW6");
    EXPECT_EQ(design("Command15").role, Role::None);
    EXPECT_EQ(design("Command14").spokenName, "Пояснение к шкале Экзальтированность - строгость");
    EXPECT_EQ(design("FW3").initialText, " ");
    EXPECT_EQ(design("FW2").initialText, "");
}

}  // namespace
}  // namespace quorvel::form
