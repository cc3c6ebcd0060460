#include "result_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "commands.h"
#include "control_table.h"
#include "form_texts.h"
#include "sheet_font.h"

namespace quorvel::sheet {
namespace {

// The sheet is drawn from the window's outcome and words.
using namespace quorvel::form;

// The sheet's elements that carry an id, by id: their attributes and, for a
// text, its content.
struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::string text;

    double number(const std::string& name) const { return std::stod(attributes.at(name)); }
};

// XML text as it reads.
std::string unescaped(std::string text) {
    for (const auto& [entity, character] :
         {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
          std::pair{"&apos;", "'"}, std::pair{"&amp;", "&"}}) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::string_view(entity).size(), character);
        }
    }
    return text;
}

// The sheet's elements in order, read the plain way its writer writes them:
// a start tag with quoted attributes, then text up to its end tag, if any.
std::vector<Element> elements(const std::string& svg) {
    std::vector<Element> found;
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        if (svg[at + 1] == '/' || svg[at + 1] == '?') continue;
        const std::size_t end = svg.find('>', at);
        const std::size_t nameEnd = svg.find_first_of(" />", at + 1);
        Element element{svg.substr(at + 1, nameEnd - at - 1), {}, {}};
        for (std::size_t equals = svg.find("=\"", nameEnd); equals < end;
             equals = svg.find("=\"", equals + 2)) {
            const std::size_t nameStart = svg.rfind(' ', equals) + 1;
            const std::size_t valueEnd = svg.find('"', equals + 2);
            element.attributes[svg.substr(nameStart, equals - nameStart)] =
                svg.substr(equals + 2, valueEnd - equals - 2);
            equals = valueEnd;
        }
        if (svg[end - 1] != '/') {
            element.text = unescaped(svg.substr(end + 1, svg.find('<', end) - end - 1));
        }
        found.push_back(std::move(element));
    }
    return found;
}

std::map<std::string, Element> elementsById(const std::string& svg) {
    std::map<std::string, Element> found;
    for (const Element& element : elements(svg)) {
        if (element.attributes.contains("id")) found[element.attributes.at("id")] = element;
    }
    return found;
}

// Every text of the sheet, in order.
std::vector<std::string> texts(const std::string& svg) {
    std::vector<std::string> found;
    for (const Element& element : elements(svg)) {
        if (element.tag == "text") found.push_back(element.text);
    }
    return found;
}

bool hasText(const std::string& svg, const std::string& wanted) {
    const std::vector<std::string> all = texts(svg);
    return std::find(all.begin(), all.end(), wanted) != all.end();
}

ScoredEntries scored(const EntryTexts& typed, Sex sex) {
    const EnterOutcome outcome = enterOutcome(typed, sex, ",");
    if (!std::holds_alternative<Scored>(outcome)) throw std::runtime_error("entries refused");
    return std::get<Scored>(outcome).sheet;
}

EntryTexts uniform(const std::string& age, const std::string& factor) {
    EntryTexts texts;
    texts.fill(factor);
    texts[0] = age;
    return texts;
}

// However they were typed, the entries are printed as numbers in one form.
TEST(ResultSheet, EntriesArePrintedInOneForm) {
    struct Case {
        std::string typed, shown;
    };
    for (const Case& c : {Case{"+5", "5"}, Case{"05", "5"}, Case{"5,50", "5,5"}, Case{" 7 ", "7"},
                          Case{"6.25", "6,25"}}) {
        EntryTexts typed = uniform("30,0", "5");
        typed[5] = c.typed;  // F
        const auto sheet =
            elementsById(resultSheet(scored(typed, Sex::Female), {"01.02.2026", {}}));
        EXPECT_EQ(sheet.at("typed-F").text, c.shown) << c.typed;
        EXPECT_EQ(sheet.at("age").text, std::string(sheet_texts::age) + ": 30") << c.typed;
    }
    // With no comma among them, a point.
    EntryTexts typed = uniform("30", "5");
    typed[5] = "5.50";
    const auto sheet = elementsById(resultSheet(scored(typed, Sex::Male), {"01.02.2026", {}}));
    EXPECT_EQ(sheet.at("typed-F").text, "5.5");
}

// Where a value lies between the axis's ends, 0 at 1 and 1 at 10.
double share(double x, double at1, double at10) {
    return (x - at1) / (at10 - at1);
}

TEST(ResultSheet, FactorMarksStandAtTheirValuesAndShowTheEntries) {
    EntryTexts typed = uniform("30", "5");
    typed[1] = "1";      // A
    typed[2] = " 5,5 ";  // B, a half, typed with blanks
    typed[3] = "10";     // C
    typed[16] = "7.5";   // Q4
    const auto sheet = elementsById(resultSheet(scored(typed, Sex::Male), {"01.02.2026", {}}));

    const double at1 = sheet.at("mark-A").number("cx");
    const double at10 = sheet.at("mark-C").number("cx");
    EXPECT_GT(at10, at1);
    EXPECT_DOUBLE_EQ(share(sheet.at("mark-B").number("cx"), at1, at10), 4.5 / 9);
    EXPECT_NEAR(share(sheet.at("mark-Q4").number("cx"), at1, at10), 6.5 / 9, 1e-3);
    EXPECT_NEAR(share(sheet.at("mark-E").number("cx"), at1, at10), 4.0 / 9, 1e-3);
    // One row a factor, top to bottom in the window's order.
    double above = 0;
    for (std::size_t box = 1; box < entryBoxCount; ++box) {
        const double y = sheet.at("mark-" + std::string(entryBoxNames[box])).number("cy");
        EXPECT_GT(y, above) << entryBoxNames[box];
        above = y;
    }
    // The values in one form, the mark of the entries (B's comma), and the
    // line through the marks.
    EXPECT_EQ(sheet.at("typed-B").text, "5,5");
    EXPECT_EQ(sheet.at("typed-Q4").text, "7,5");
    EXPECT_EQ(sheet.at("age").text, std::string(sheet_texts::age) + ": 30");
    const std::string line = sheet.at("profile-line").attributes.at("points");
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 16);
}

TEST(ResultSheet, ScalesOfTheChosenSexWithTheirScoresOnTheAxis) {
    for (const Sex sex : {Sex::Male, Sex::Female}) {
        const ScoredEntries subject = scored(uniform("30", "5"), sex);
        const std::string svg = resultSheet(subject, {"01.02.2026", {}});
        const auto sheet = elementsById(svg);
        const auto& own = sex == Sex::Male ? menScales : womenScales;
        const auto& other = sex == Sex::Male ? womenScales : menScales;
        for (std::size_t i = 0; i < own.size(); ++i) {
            const std::string id(own[i].id);
            EXPECT_TRUE(hasText(svg, std::string(own[i].caption))) << id;
            EXPECT_EQ(sheet.at("score-" + id).text, subject.scores.shown[i]);
            const double value = std::stod(subject.scores.shown[i]);
            const Element& axis = sheet.at("axis-" + id);
            EXPECT_NEAR(
                share(sheet.at("mark-" + id).number("cx"), axis.number("x1"), axis.number("x2")),
                (value - 1) / 9, 1e-3)
                << id;
            EXPECT_FALSE(sheet.contains("score-" + std::string(other[i].id)));
            EXPECT_FALSE(hasText(svg, std::string(other[i].caption))) << other[i].id;
        }
        EXPECT_EQ(sheet.at("verdict").text, design("Frame4").caption + ": " +
                                                std::string(subject.scores.psychological.verdict));
    }
}

// Beside each score its level: 1-3 low, 4-7 middle, 8-10 high.
TEST(ResultSheet, EachScoreHasItsLevelInWords) {
    struct Case {
        std::string factors;
        Sex sex;
        std::string scale, shown;
        std::string_view level;
    };
    for (const Case& c : {Case{"5", Sex::Male, "FM4", "4", sheet_texts::middleLevel},
                          Case{"5", Sex::Male, "FM1", "5", sheet_texts::middleLevel},
                          Case{"1", Sex::Female, "FW1", "1", sheet_texts::lowLevel},
                          Case{"10", Sex::Female, "FW3", "10", sheet_texts::highLevel},
                          Case{"10", Sex::Female, "FW2", "7", sheet_texts::middleLevel}}) {
        const auto sheet =
            elementsById(resultSheet(scored(uniform("30", c.factors), c.sex), {"x", {}}));
        ASSERT_EQ(sheet.at("score-" + c.scale).text, c.shown) << c.scale;
        EXPECT_EQ(sheet.at("level-" + c.scale).text, c.level) << c.scale;
    }
    // Past the axis's low end (a man of 50 with every factor 1 shows 0 on FM4): low.
    const auto beyond = elementsById(resultSheet(scored(uniform("50", "1"), Sex::Male), {"x", {}}));
    ASSERT_EQ(beyond.at("score-FM4").text, "0");
    EXPECT_EQ(beyond.at("level-FM4").text, sheet_texts::lowLevel);
}

TEST(ResultSheet, PolesStandAtTheirOwnEndsOfTheAxis) {
    const std::string svg = resultSheet(scored(uniform("30", "5"), Sex::Female), {"x", {}});
    const auto sheet = elementsById(svg);
    // "Интеллектуальность-женская логика": high scores first, low second.
    const Element& high = sheet.at("high-FW5");
    const Element& low = sheet.at("low-FW5");
    EXPECT_EQ(high.text, "Интеллектуальность");
    EXPECT_EQ(low.text, "женская логика");
    EXPECT_EQ(low.number("x"), sheet.at("axis-FW5").number("x1"));
    EXPECT_EQ(high.number("x"), sheet.at("axis-FW5").number("x2"));
    EXPECT_EQ(high.attributes.at("text-anchor"), "end");
}

TEST(ResultSheet, EachFactorsRowHasItsPolesAtItsEnds) {
    EntryTexts typed = uniform("30", "5");
    typed[1] = "1";   // A, at sten 1
    typed[3] = "10";  // C, at sten 10
    const auto sheet = elementsById(resultSheet(scored(typed, Sex::Male), {"x", {}}));
    const double at1 = sheet.at("mark-A").number("cx"), at10 = sheet.at("mark-C").number("cx");
    for (std::size_t box = 1; box < entryBoxCount; ++box) {
        const std::string name(entryBoxNames[box]);
        const auto& [low, high] = sheet_texts::factorPoles[box - 1];
        const Element& lowPole = sheet.at("low-pole-" + name);
        const Element& highPole = sheet.at("high-pole-" + name);
        EXPECT_EQ(lowPole.text, low);
        EXPECT_EQ(highPole.text, high);
        // Low before the row's sten 1, high after its 10, on the row's line,
        // and inside the page's margins.
        EXPECT_EQ(lowPole.attributes.at("text-anchor"), "end");
        EXPECT_LT(lowPole.number("x"), at1);
        EXPECT_GT(
            lowPole.number("x") - textWidth(low, lowPole.number("font-size"), SheetWeight::Regular),
            sheet.at("typed-" + name).number("x"));
        const double mark = sheet.at("mark-" + name).number("cy");
        EXPECT_NEAR(lowPole.number("y"), mark + 1, 1e-9);
        EXPECT_NEAR(highPole.number("y"), mark + 1, 1e-9);
        EXPECT_GT(highPole.number("x"), at10);
        EXPECT_LE(highPole.number("x") +
                      textWidth(high, highPole.number("font-size"), SheetWeight::Regular),
                  192);
    }
}

TEST(ResultSheet, ScoresOffTheAxisAreMarkedBeyondItsEndWithTheirNumber) {
    // A man of 50 with every factor 1 shows 0 on FM4.
    const ScoredEntries subject = scored(uniform("50", "1"), Sex::Male);
    ASSERT_EQ(subject.scores.shown[3], "0");
    const auto sheet = elementsById(resultSheet(subject, {"x", {}}));
    const std::string id = "FM4";
    EXPECT_FALSE(sheet.contains("mark-" + id)) << "a mark on the axis would read as 1";
    const Element& beyond = sheet.at("beyond-" + id);
    const Element& axis = sheet.at("axis-" + id);
    // Every point of the arrow at or before the axis's low end.
    std::stringstream points(beyond.attributes.at("points"));
    for (std::string point; points >> point;) {
        EXPECT_LE(std::stod(point.substr(0, point.find(','))), axis.number("x1")) << id;
    }
    EXPECT_EQ(sheet.at("beyond-score-" + id).text, "0");
    EXPECT_EQ(sheet.at("score-" + id).text, "0");
    EXPECT_TRUE(sheet.contains("mark-FM3"));
    EXPECT_FALSE(sheet.contains("beyond-FM3"));
}

TEST(ResultSheet, TheHeadingNamesTheDayAndTheCodeEscaped) {
    const ScoredEntries subject = scored(uniform("30", "5"), Sex::Male);
    const std::string svg = resultSheet(subject, {"22.12.2026", "<b>&\"x\""});
    const auto sheet = elementsById(svg);
    EXPECT_EQ(sheet.at("made-on").text, std::string(sheet_texts::madeOn) + " 22.12.2026");
    EXPECT_EQ(sheet.at("person-id-1").text, "<b>&\"x\"");
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
    EXPECT_TRUE(hasText(
        svg, std::string(windowCaption.substr(0, windowCaption.find_last_not_of(' ') + 1))));
    // With no code the line stays empty, to be filled in by hand.
    EXPECT_FALSE(elementsById(resultSheet(subject, {"22.12.2026", {}})).contains("person-id-1"));
}

// The examination's date, form and examiner where they are given; lines
// to fill in by hand where not.
TEST(ResultSheet, TheExaminationsFactsStandInTheHeadingWhenGiven) {
    const ScoredEntries man = scored(uniform("30", "5"), Sex::Male);
    const auto blank = elementsById(resultSheet(man, {"24.12.2026", {}}));
    EXPECT_FALSE(blank.contains("examined-on"));
    EXPECT_FALSE(blank.contains("form"));
    EXPECT_FALSE(blank.contains("examiner"));

    const auto given = elementsById(resultSheet(man, {.madeOn = "24.12.2026",
                                                      .personId = "2026-017",
                                                      .examinedOn = "20.12.2026",
                                                      .form = "A",
                                                      .examiner = "Петрова Е. В."}));
    EXPECT_EQ(given.at("examined-on").text, "20.12.2026");
    EXPECT_EQ(given.at("form").text, std::string(sheet_texts::formLine) + ": A");
    EXPECT_EQ(given.at("examiner").text,
              std::string(sheet_texts::examinerLine) + ": Петрова Е. В.");
    // Each after the one before it, never meeting, all inside the margin.
    const Element& form = given.at("form");
    const Element& examiner = given.at("examiner");
    EXPECT_LT(
        form.number("x") + textWidth(form.text, form.number("font-size"), SheetWeight::Regular),
        examiner.number("x"));
    EXPECT_LE(examiner.number("x") +
                  textWidth(examiner.text, examiner.number("font-size"), SheetWeight::Regular),
              sheetPageWidth - 18 + 1e-9);
}

TEST(ResultSheet, ALongCodeIsWrappedWhole) {
    std::string code = "Иванова Мария Петровна, шифр ";
    for (int i = 0; i < 12; ++i) code += "ПСИ-2026-" + std::to_string(1000 + i) + " ";
    code += "0123456789012345678901234567890123456789012345678901234567890123456789";
    const auto sheet =
        elementsById(resultSheet(scored(uniform("30", "5"), Sex::Male), {"x", code}));
    std::string joined;
    for (int line = 1; sheet.contains("person-id-" + std::to_string(line)); ++line) {
        const Element& text = sheet.at("person-id-" + std::to_string(line));
        EXPECT_LE(
            text.number("x") + textWidth(text.text, text.number("font-size"), SheetWeight::Bold),
            sheetPageWidth - 15);
        joined += text.text;
    }
    std::string spaceless = code;
    std::erase(spaceless, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, spaceless);
    EXPECT_TRUE(sheet.contains("person-id-3"));
}

TEST(ResultSheet, InterpretationsOverflowOntoASecondPageOnly) {
    // The profile across the page leaves the texts a second page, for a
    // man's sheet as for a woman's with a code of several lines: never a third.
    const ScoredEntries man = scored(uniform("30", "5"), Sex::Male);
    EXPECT_EQ(sheetPageCount(resultSheet(man, {"x", {}})), 2);
    const ScoredEntries woman = scored(uniform("30", "5"), Sex::Female);
    const std::string code(400, 'W');
    const std::string two = resultSheet(woman, {"x", code});
    ASSERT_EQ(sheetPageCount(two), 2);
    EXPECT_NE(two.find("viewBox=\"0 0 210 594\""), std::string::npos);
    EXPECT_TRUE(
        hasText(two, std::string(sheet_texts::page) + " 2 " + std::string(sheet_texts::of) + " 2"));
    // Every text line inside a page's body, none across a page's edge.
    for (const Element& element : elements(two)) {
        if (element.tag != "text") continue;
        const double y = std::fmod(element.number("y"), sheetPageHeight);
        EXPECT_GT(y, 5);
        EXPECT_LT(y, sheetPageHeight - 5);
    }
    // Each interpretation is on the sheet from its start to its end,
    // wherever its lines fell.
    std::string all;
    for (const std::string& text : texts(two)) all += text;
    std::erase(all, ' ');
    for (const ProfileScale& scale : womenScales) {
        std::string words(interpretationText(scale.id));
        std::erase(words, ' ');
        EXPECT_NE(all.find(words.substr(0, 30)), std::string::npos) << scale.id;
        EXPECT_NE(all.find(words.substr(words.size() - 30)), std::string::npos) << scale.id;
    }
}

// Every sheet, both sexes, codes from none to several lines: the account of
// the axes is there whole; no paragraph leaves one line alone on a page; no
// line runs past the margin.
TEST(ResultSheet, EveryParagraphWholeWithNoLoneLineAndInsideTheMargins) {
    for (const Sex sex : {Sex::Male, Sex::Female}) {
        for (std::size_t length = 0; length <= 600; length += 25) {
            const std::string code(length, 'W');
            const std::string svg = resultSheet(scored(uniform("30", "5"), sex), {"x", code});
            const auto sheet = elementsById(svg);
            ASSERT_TRUE(sheet.contains("heading-reading")) << length;
            std::map<std::string, std::map<int, int>> linesOnPage;  // by paragraph, by page
            std::string reading;
            for (const auto& [id, element] : sheet) {
                if (element.tag != "text") continue;
                const Element& text = element;
                const double right =
                    text.attributes.contains("text-anchor")
                        ? text.number("x")
                        : text.number("x") + textWidth(text.text, text.number("font-size"),
                                                       text.attributes.contains("font-weight")
                                                           ? SheetWeight::Bold
                                                           : SheetWeight::Regular);
                EXPECT_LE(right, sheetPageWidth - 17.9) << id << " " << length;
                if (!id.starts_with("line-")) continue;
                const std::string key = id.substr(5, id.rfind('-') - 5);
                ++linesOnPage[key][int(text.number("y") / sheetPageHeight)];
                if (key == "reading") reading += text.text + " ";
            }
            for (const auto& [key, pages] : linesOnPage) {
                if (pages.size() < 2) continue;
                for (const auto& [page, count] : pages)
                    EXPECT_GE(count, 2) << key << " page " << page << " " << length;
            }
            std::string expected(sheet_texts::readingScalesOnSheet);
            std::erase(expected, ' ');
            std::erase(reading, ' ');
            EXPECT_EQ(reading, expected) << length;
        }
    }
}

// The points of a polyline, as the writer lists them.
std::vector<std::pair<double, double>> points(const Element& polyline) {
    std::vector<std::pair<double, double>> found;
    std::istringstream list(polyline.attributes.at("points"));
    for (std::string point; list >> point;) {
        const auto comma = point.find(',');
        found.emplace_back(std::stod(point.substr(0, comma)), std::stod(point.substr(comma + 1)));
    }
    return found;
}

// A retest's sheet: the three latest earlier profiles drawn thin and dashed
// with their dates, and every examination's scores, changes and verdict in
// the table, in date order.
TEST(ResultSheet, ARetestShowsTheEarlierExaminationsBesideThisOne) {
    std::vector<EarlierExamination> earlier;
    for (const char* factor : {"2", "3", "4", "9"}) {
        EntryTexts typed = uniform("30", factor);
        typed[1] = "1";  // A
        earlier.push_back({std::string("0") + factor + ".01.2026", scored(typed, Sex::Female)});
    }
    const ScoredEntries now = scored(uniform("31", "6"), Sex::Female);
    const std::string svg =
        resultSheet(now, {.madeOn = "24.12.2026", .examinedOn = "24.12.2026", .earlier = earlier});
    const auto sheet = elementsById(svg);

    // A sheet whose A is 1 and C is 10 gives the axis; the earlier lines keep to it.
    EntryTexts ends = uniform("30", "5");
    ends[1] = "1";
    ends[3] = "10";
    const auto axis = elementsById(resultSheet(scored(ends, Sex::Female), {"x"}));
    const double at1 = axis.at("mark-A").number("cx");
    const double step = (axis.at("mark-C").number("cx") - at1) / 9;
    const std::vector<std::pair<double, double>> current = points(sheet.at("profile-line"));
    ASSERT_EQ(current.size(), 16U);
    for (std::size_t k = 1; k <= 3; ++k) {
        const Element& line = sheet.at("earlier-profile-" + std::to_string(k));
        const ScoredEntries& then = earlier[earlier.size() - k].entries;
        EXPECT_NE(line.attributes.at("stroke-dasharray"), "") << k;
        EXPECT_LT(line.number("stroke-width"), sheet.at("profile-line").number("stroke-width"));
        const auto marks = points(line);
        ASSERT_EQ(marks.size(), 16U);
        for (std::size_t box = 1; box < entryBoxCount; ++box) {
            EXPECT_NEAR(marks[box - 1].first, at1 + (then.values.*entryFields[box] - 1) * step,
                        0.01)
                << k << entryBoxNames[box];
            EXPECT_DOUBLE_EQ(marks[box - 1].second, current[box - 1].second);
        }
        EXPECT_EQ(sheet.at("key-earlier-" + std::to_string(k)).text,
                  earlier[earlier.size() - k].examinedOn);
    }
    EXPECT_FALSE(sheet.contains("earlier-profile-4"));
    EXPECT_EQ(sheet.at("key-this").text,
              "24.12.2026 (" + std::string(sheet_texts::thisExamination) + ")");
    for (std::size_t k = 1; k <= 3; ++k)
        EXPECT_NE(
            sheet.at("earlier-profile-" + std::to_string(k)).attributes.at("stroke-dasharray"),
            sheet.at("earlier-profile-" + std::to_string(k % 3 + 1))
                .attributes.at("stroke-dasharray"));

    // The table: all five examinations, oldest first, this one last.
    std::vector<const ScoredEntries*> all;
    all.reserve(earlier.size() + 1);
    for (const EarlierExamination& then : earlier) all.push_back(&then.entries);
    all.push_back(&now);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(sheet.at("exam-date-" + std::to_string(i)).text,
                  i < earlier.size() ? earlier[i].examinedOn : "24.12.2026");
        EXPECT_EQ(sheet.at("exam-" + std::to_string(i) + "-verdict").text,
                  all[i]->scores.psychological.verdict);
        for (std::size_t scale = 0; scale < 6; ++scale) {
            const std::string id = std::string(womenScales[scale].id);
            const std::string at = std::to_string(i) + "-" + id;
            EXPECT_EQ(sheet.at("exam-" + at).text, all[i]->scores.shown[scale]) << at;
            if (i == 0) {
                EXPECT_FALSE(sheet.contains("exam-change-" + at));
                continue;
            }
            const int change =
                std::stoi(all[i]->scores.shown[scale]) - std::stoi(all[i - 1]->scores.shown[scale]);
            EXPECT_EQ(sheet.at("exam-change-" + at).text,
                      (change > 0 ? "+" : "") + std::to_string(change))
                << at;
        }
        if (i > 0) {
            const bool same =
                all[i]->scores.psychological.verdict == all[i - 1]->scores.psychological.verdict;
            EXPECT_EQ(sheet.at("exam-change-" + std::to_string(i) + "-verdict").text,
                      same ? sheet_texts::sameVerdict : sheet_texts::otherVerdict);
        }
    }
    // Four examinations a block: the fifth heads a block of its own, below.
    EXPECT_GT(sheet.at("exam-date-4").number("y"), sheet.at("exam-3-FW6").number("y"));
    EXPECT_LE(sheet.at("exam-date-3").number("x"), sheetPageWidth - 18);
}

// One examination alone: no key, no earlier lines, no table.
TEST(ResultSheet, ASingleExaminationHasNoHistory) {
    const auto sheet =
        elementsById(resultSheet(scored(uniform("30", "5"), Sex::Male), {"24.12.2026", "x"}));
    for (const auto& [id, element] : sheet) {
        EXPECT_FALSE(id.starts_with("exam") || id.starts_with("earlier") || id.starts_with("key"))
            << id;
    }
}

// Without the interpretation texts the sheet is the results alone, one page.
TEST(ResultSheet, TheInterpretationTextsCanBeLeftOut) {
    const ScoredEntries woman = scored(uniform("30", "5"), Sex::Female);
    const std::string without = resultSheet(woman, {.madeOn = "x", .withTexts = false});
    EXPECT_EQ(sheetPageCount(without), 1);
    EXPECT_TRUE(elementsById(without).contains("verdict"));
    EXPECT_FALSE(hasText(without, std::string(sheet_texts::interpretations)));
    for (const ProfileScale& scale : womenScales)
        EXPECT_FALSE(elementsById(without).contains("heading-" + std::string(scale.id)));
    EXPECT_TRUE(hasText(resultSheet(woman, {"x", {}}), std::string(sheet_texts::interpretations)));
}

}  // namespace
}  // namespace quorvel::sheet
