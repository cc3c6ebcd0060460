// "Ввод" as the window and the page compute it, over the cases both of them
// run (command_cases.json): what it writes, and what it refuses.

#include "commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "control_table.h"

namespace quorvel::form {
namespace {

// The file is parsed on the first call and shared by the tests after that; a file that cannot be
// read makes parse throw, so the test fails instead of passing over no cases.
const nlohmann::json& cases() {
    static const nlohmann::json loaded = [] {
        std::ifstream file(QUORVEL_COMMAND_CASES);
        return nlohmann::json::parse(file);
    }();
    return loaded;
}

// The result boxes in the cases' order: FM1..FM6, FW1..FW6, Psex.
std::vector<std::string> resultBoxes() {
    // A box's position here is also the position of its expected text in a case's "results", so
    // the order must follow the case file.
    std::vector<std::string> boxes;
    for (const auto* set : {&menScales, &womenScales}) {
        for (const ProfileScale& scale : *set) boxes.emplace_back(scale.id);
    }
    boxes.emplace_back(verdictSubject);
    return boxes;
}

// Fills every box with the factor first and then overwrites box 0, which holds the age; the other
// way round the age would be lost.
EntryTexts uniform(const std::string& age, const std::string& factor) {
    EntryTexts texts;
    texts.fill(factor);
    texts[0] = age;
    return texts;
}

std::size_t boxIndex(const std::string& name) {
    for (std::size_t i = 0; i < entryBoxCount; ++i) {
        if (entryBoxNames[i] == name) return i;
    }
    // A box name misspelt in the case file stops the test rather than changing some other box.
    throw std::invalid_argument("no entry box " + name);
}

TEST(EnterOutcome, WritesTheChosenSexsBoxesAndPsexForEveryScoredCase) {
    const std::vector<std::string> boxes = resultBoxes();
    for (const nlohmann::json& c : cases()["scored"]) {
        EntryTexts texts;
        texts[0] = c["age"];
        // Box 0 is the age, so factor i goes into box i + 1.
        for (std::size_t i = 0; i + 1 < entryBoxCount; ++i) texts[i + 1] = c["factors"][i];
        const Sex sex = c["sex"] == "Man" ? Sex::Male : Sex::Female;
        const EnterOutcome outcome = enterOutcome(texts, sex, ",");
        // Has to come before std::get, which throws when the outcome holds the other alternative.
        ASSERT_TRUE(std::holds_alternative<Scored>(outcome)) << c["name"];
        std::map<std::string, std::string> shown;
        for (const auto& [box, text] : std::get<Scored>(outcome).results)
            shown[std::string(box)] = text;
        // The map folds repeated names together, so seven entries mean seven different boxes.
        ASSERT_EQ(shown.size(), 7u) << c["name"];  // the six scales of that sex, and Psex
        for (const auto& [box, text] : shown) {
            const auto at = std::find(boxes.begin(), boxes.end(), box) - boxes.begin();
            EXPECT_EQ(text, c["results"][std::size_t(at)]) << c["name"] << ", " << box;
        }
    }
}

TEST(EnterOutcome, RefusesEveryRefusedCaseWithItsMessageAndFocus) {
    for (const nlohmann::json& c : cases()["refused"]) {
        // The other boxes hold plain values, so the refusal can be put down to the one box
        // replaced below.
        EntryTexts texts = uniform("30", "5");
        std::string text;
        // "repeat" keeps long entries short in the case file: "12" repeated 3 times is typed as
        // "121212".
        for (int i = 0; i < c.value("repeat", 1); ++i) text += c["text"].get<std::string>();
        texts[boxIndex(c["box"])] = text;
        const EnterOutcome outcome = enterOutcome(texts, Sex::Female, ",");
        ASSERT_TRUE(std::holds_alternative<EntryMessage>(outcome)) << c["name"];
        EXPECT_EQ(std::get<EntryMessage>(outcome).message, c["message"]) << c["name"];
        EXPECT_EQ(std::get<EntryMessage>(outcome).focus, c["focus"]) << c["name"];
    }
}

TEST(EnterOutcome, ReadsTheDecimalMarkOfEachLanguage) {
    for (const nlohmann::json& c : cases()["decimalMarks"]["cases"]) {
        // Any language but "ru" is given the full stop.
        const std::string mark = c["language"] == "ru" ? "," : ".";
        const EnterOutcome outcome = enterOutcome(uniform("30", c["factor"]), Sex::Male, mark);
        // A case with a "message" expects a refusal; one without expects a score.
        if (c.contains("message")) {
            ASSERT_TRUE(std::holds_alternative<EntryMessage>(outcome)) << c["factor"];
            EXPECT_EQ(std::get<EntryMessage>(outcome).message, c["message"]);
        } else {
            ASSERT_TRUE(std::holds_alternative<Scored>(outcome)) << c["factor"];
            // Index 4 is the fifth result, compared with FM5, so this also relies on the men's
            // scales coming in order.
            EXPECT_EQ(std::get<Scored>(outcome).results[4].second, c["FM5"]);
        }
    }
}

}  // namespace
}  // namespace quorvel::form
