#include "commands.h"

#include <gtest/gtest.h>

namespace quorvel::form {
namespace {

EntryTexts uniform(const std::string& age, const std::string& factor) {
    EntryTexts texts;
    texts.fill(factor);
    texts[0] = age;
    return texts;
}

TEST(EnterOutcome, WritesTheChosenSexsBoxesThenPsex) {
    const EnterOutcome woman = enterOutcome(uniform("30", "5"), Sex::Female, ".");
    const ResultTexts expected = {{{"FW1", "4"},
                                   {"FW2", "5"},
                                   {"FW3", "5"},
                                   {"FW4", "4"},
                                   {"FW5", "5"},
                                   {"FW6", "5"},
                                   {"Psex", "Мужской профиль"}}};
    ASSERT_TRUE(std::holds_alternative<Scored>(woman));
    EXPECT_EQ(std::get<Scored>(woman).results, expected);

    const EnterOutcome man = enterOutcome(uniform("30", "5,5"), Sex::Male, ",");
    ASSERT_TRUE(std::holds_alternative<Scored>(man));
    EXPECT_EQ(std::get<Scored>(man).results[4],
              (std::pair<std::string_view, std::string>{"FM5", "5"}));
}

TEST(EnterOutcome, RefusalNamesTheBoxThatTakesTheFocus) {
    EntryTexts texts = uniform("30", "5");
    texts[12] = "12";  // O
    const EnterOutcome refused = enterOutcome(texts, Sex::Male, ".");
    ASSERT_TRUE(std::holds_alternative<EntryMessage>(refused));
    EXPECT_EQ(std::get<EntryMessage>(refused).focus, "A");
    EXPECT_EQ(std::get<EntryMessage>(refused).message, factorRangeMessage);

    texts = uniform("30", "5");
    texts[14] = "пять";  // Q2
    EXPECT_EQ(std::get<EntryMessage>(enterOutcome(texts, Sex::Female, ",")).focus, "Q2");
}

}  // namespace
}  // namespace quorvel::form
