#include "result_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <vector>

#include "control_table.h"
#include "form_texts.h"
#include "sheet_writer.h"

namespace quorvel::sheet {
namespace {

namespace words = form::sheet_texts;
using form::design;
using form::interpretationText;
using form::windowCaption;

// The decimal mark of a person's entries: a comma where any entry was typed
// with one, else a point.
char entryMark(const EntryTexts& typed) {
    return std::any_of(typed.begin(), typed.end(),
                       [](const std::string& text) { return text.find(',') != std::string::npos; })
               ? ','
               : '.';
}

// An entry as the sheet prints it: its number in its plainest decimal form
// (no "+5", "05" or "5,50" beside "5" and "5,5"), with the mark of the
// person's entries. The entry passed the checks, so it is a plain decimal:
// blanks around, a sign, digits, a mark.
std::string entryNumber(std::string_view typed, char mark) {
    std::string_view text = typed;
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    text = text.substr(0, text.find_last_not_of(" \t") + 1);
    const bool negative = text.starts_with('-');
    if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
    constexpr std::string_view digits = "0123456789";
    std::string_view whole = text.substr(0, text.find_first_not_of(digits));
    std::string_view fraction = text.substr(whole.size());
    fraction.remove_prefix(std::min(fraction.find_first_of(digits), fraction.size()));
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
    std::string number = whole.empty() ? "0" : std::string(whole);
    if (!fraction.empty()) number.append(1, mark).append(fraction);
    return negative && number != "0" ? "-" + number : number;
}

double scaleX(double value, double shift) {
    return shift + scaleAxisLeft + (value - 1) * (scaleAxisRight - scaleAxisLeft) / 9;
}

// The heading: the window's title, the day, and two lines to fill in by hand.
double writeHeading(SheetWriter& out, const SheetFacts& facts) {
    out.text(left, top, trimmed(windowCaption), titleSize, W::Bold);
    out.text(right, top, std::string(words::madeOn) + " " + facts.madeOn, bodySize, W::Regular,
             Anchor::End, "made-on");
    double y = top + 9;
    const std::string label = std::string(words::personLine) + ":";
    out.text(left, y, label, bodySize);
    const double lineStart = left + textWidth(label, bodySize, W::Regular) + 2;
    const std::vector<std::string> id =
        wrapped(facts.personId, right - lineStart, bodySize + 0.8, W::Bold);
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i > 0) y += bodySize + 2.5;
        out.text(lineStart + 1, y - 0.5, id[i], bodySize + 0.8, W::Bold, Anchor::Start,
                 "person-id-" + std::to_string(i + 1));
        out.line(lineStart, y + 1, right, y + 1, 0.2, "#000000");
    }
    if (id.empty()) out.line(lineStart, y + 1, right, y + 1, 0.2, "#000000");
    y += 8;
    // The examination's date on its line, then the form and the examiner
    // where they are given, each placed after the width of what stands before.
    const std::string examined = std::string(words::examinedOnLine) + ":";
    out.text(left, y, examined, bodySize);
    const double examinedStart = left + textWidth(examined, bodySize, W::Regular) + 2;
    out.line(examinedStart, y + 1, examinedStart + 45, y + 1, 0.2, "#000000");
    if (!facts.examinedOn.empty()) {
        out.text(examinedStart + 1, y - 0.5, facts.examinedOn, bodySize + 0.8, W::Bold,
                 Anchor::Start, "examined-on");
    }
    double x = examinedStart + 45 + 8;
    for (const auto& [label, value, id] :
         {std::tuple{words::formLine, &facts.form, "form"},
          std::tuple{words::examinerLine, &facts.examiner, "examiner"}}) {
        if (value->empty()) continue;
        const std::string said = std::string(label) + ": " + *value;
        const double size = fittingSize(said, right - x, bodySize, W::Regular);
        out.text(x, y, said, size, W::Regular, Anchor::Start, id);
        x += textWidth(said, size, W::Regular) + 8;
    }
    return y + 10;
}

// The sixteen factors' marks on the profile whose rows start at axisTop.
std::vector<std::pair<double, double>> profileMarks(const FactorScores& values, double axisTop) {
    std::vector<std::pair<double, double>> marks;
    for (std::size_t box = 1; box < entryBoxCount; ++box)
        marks.emplace_back(profileX(values.*entryFields[box]), profileRowMiddle(box - 1, axisTop));
    return marks;
}

// The earlier profiles drawn on a retest's sheet, the latest first, each
// thinner than this one and in dashes of its own, so that they part in a
// black-and-white copy too.
constexpr std::string_view earlierDashes[] = {"1.4,0.7", "0.35,0.6", "2.2,0.6,0.35,0.6"};
constexpr std::size_t earlierDrawn = std::size(earlierDashes);

std::string profileStroke(double width, std::string_view dashes) {
    std::string stroke = "fill=\"none\" stroke=\"#000000\" stroke-width=\"" + number(width) + "\"";
    if (!dashes.empty()) stroke += " stroke-dasharray=\"" + std::string(dashes) + "\"";
    return stroke;
}

// Under a retest's profile: which line is which examination.
double writeProfileKey(SheetWriter& out, const SheetFacts& facts, double y) {
    double x = left;
    const auto item = [&](double width, std::string_view dashes, const std::string& said,
                          const std::string& id) {
        out.shape("polyline", {{x, y - 1}, {x + 8, y - 1}}, profileStroke(width, dashes));
        out.text(x + 10, y, said, smallSize, W::Regular, Anchor::Start, id);
        x += 10 + textWidth(said, smallSize, W::Regular) + 6;
    };
    item(0.35, {},
         facts.examinedOn.empty()
             ? std::string(words::thisExamination)
             : facts.examinedOn + " (" + std::string(words::thisExamination) + ")",
         "key-this");
    for (std::size_t k = 0; k < std::min(earlierDrawn, facts.earlier.size()); ++k) {
        const EarlierExamination& earlier = facts.earlier[facts.earlier.size() - 1 - k];
        item(0.2, earlierDashes[k], earlier.examinedOn, "key-earlier-" + std::to_string(k + 1));
    }
    return y + 4;
}

// The entries: sex and age, and the sixteen factors as a profile (with the
// latest earlier ones on a retest's sheet).
double writeEntries(SheetWriter& out, const ScoredEntries& subject, const SheetFacts& facts,
                    double y) {
    const bool male = subject.scores.sex == Sex::Male;
    const std::string sex =
        std::string(words::sex) + ": " + std::string(male ? words::male : words::female);
    out.text(left, y, sex, bodySize + 0.4, W::Bold, Anchor::Start, "sex");
    const char mark = entryMark(subject.typed);
    out.text(left + textWidth(sex, bodySize + 0.4, W::Bold) + 8, y,
             std::string(words::age) + ": " + entryNumber(subject.typed[0], mark), bodySize + 0.4,
             W::Bold, Anchor::Start, "age");
    y += 8;
    out.text(left, y, words::factors, headingSize, W::Bold);
    y += 4;

    const double rows = double(entryBoxCount - 1) * profileRow;
    const double axisTop = writeProfileGrid(out, y);
    for (std::size_t box = 1; box < entryBoxCount; ++box) {
        const double middle = profileRowMiddle(box - 1, axisTop);
        const std::string shown = entryNumber(subject.typed[box], mark);
        out.text(typedRight, middle + 1.1, shown,
                 fittingSize(shown, typedRight - (left + 7), bodySize, W::Regular), W::Regular,
                 Anchor::End, "typed-" + std::string(entryBoxNames[box]));
    }
    for (std::size_t k = 0; k < std::min(earlierDrawn, facts.earlier.size()); ++k) {
        const EarlierExamination& earlier = facts.earlier[facts.earlier.size() - 1 - k];
        out.shape("polyline", profileMarks(earlier.entries.values, axisTop),
                  profileStroke(0.2, earlierDashes[k]), "earlier-profile-" + std::to_string(k + 1));
    }
    const std::vector<std::pair<double, double>> marks = profileMarks(subject.values, axisTop);
    out.shape("polyline", marks, profileStroke(0.35, {}), "profile-line");
    for (std::size_t i = 0; i < marks.size(); ++i) {
        out.circle(marks[i].first, marks[i].second, 0.9,
                   "mark-" + std::string(entryBoxNames[i + 1]));
    }
    const double below = axisTop + rows + 4;
    return facts.earlier.empty() ? below : writeProfileKey(out, facts, below + 5);
}

// A shown score's level in words, as the help reads the stens (a score off
// the axis has the level of the end it is past).
std::string_view levelOf(int score) {
    return score <= 3 ? words::lowLevel : score <= 7 ? words::middleLevel : words::highLevel;
}

// The six scales of the chosen sex, each on an axis from 1 to 10 with its
// low pole at 1 and its high pole at 10: three in a column, two columns.
double writeScales(SheetWriter& out, const ScoredEntries& subject, double y) {
    const bool male = subject.scores.sex == Sex::Male;
    out.text(scalesLeft, y,
             std::string(words::scales) + ": " + design(male ? "Frame2" : "Frame3").caption,
             headingSize, W::Bold);
    y += 4;
    for (std::size_t i = 0; i < subject.scores.shown.size(); ++i) {
        const ProfileScale& scale = (*subject.scores.scales)[i];
        const std::string id(scale.id);
        const std::string& shown = subject.scores.shown[i];
        const double rowTop = y + double(i % 3) * scaleRow;
        const double shift = i < 3 ? 0 : columnShift;
        const double columnLeft = scalesLeft + shift, columnRight = scalesRight + shift;
        const double axisLeft = scaleAxisLeft + shift, axisRight = scaleAxisRight + shift;
        out.text(columnLeft, rowTop + 4, scale.caption,
                 fittingSize(scale.caption, columnRight - 12 - columnLeft, bodySize, W::Bold),
                 W::Bold);
        out.text(columnRight, rowTop + 5, shown, scoreSize, W::Bold, Anchor::End, "score-" + id);

        const double axis = rowTop + 8.5;
        out.line(axisLeft, axis, axisRight, axis, 0.25, "#000000", "axis-" + id);
        for (int sten = 1; sten <= 10; ++sten) {
            const double x = scaleX(sten, shift);
            const bool pole = sten <= 3 || sten >= 8;
            out.line(x, axis - (pole ? 1.2 : 0.8), x, axis + (pole ? 1.2 : 0.8), pole ? 0.25 : 0.15,
                     "#000000");
        }
        int value = 0;
        std::from_chars(shown.data(), shown.data() + shown.size(), value);
        out.text(columnRight, axis + 1, levelOf(value), smallSize, W::Regular, Anchor::End,
                 "level-" + id);
        if (value >= 1 && value <= 10) {
            out.circle(scaleX(value, shift), axis, 1.2, "mark-" + id);
        } else {
            // Beyond the axis: an open arrow past its end, with the score.
            const bool low = value < 1;
            const double end = low ? axisLeft : axisRight;
            const double tip = low ? end - 3.2 : end + 3.2;
            out.shape("polygon", {{end, axis - 1.5}, {end, axis + 1.5}, {tip, axis}},
                      "fill=\"#FFFFFF\" stroke=\"#000000\" stroke-width=\"0.35\"", "beyond-" + id);
            out.text(tip + (low ? -0.8 : 0.8), axis + 1, shown, smallSize + 0.4, W::Bold,
                     low ? Anchor::End : Anchor::Start, "beyond-score-" + id);
            out.text(end, axis - 2, low ? words::belowAxis : words::aboveAxis, smallSize,
                     W::Regular, low ? Anchor::Start : Anchor::End);
        }
        const auto [high, lowPole] = poles(scale.caption);
        out.text(axisLeft, axis + 4.2, lowPole, smallSize, W::Regular, Anchor::Start, "low-" + id);
        out.text(axisRight, axis + 4.2, high, smallSize, W::Regular, Anchor::End, "high-" + id);
    }
    return y + 3 * scaleRow;
}

// A shown score as a whole number (they all are).
int shownNumber(const std::string& shown) {
    int value = 0;
    std::from_chars(shown.data(), shown.data() + shown.size(), value);
    return value;
}

// The change of a shown score since the examination before: +2, -1, 0.
std::string changeText(const std::string& before, const std::string& now) {
    const int change = shownNumber(now) - shownNumber(before);
    return (change > 0 ? "+" : "") + std::to_string(change);
}

// Every examination of the person, oldest first and this one last: the six
// scales' shown scores and the verdict, each after the first with its change
// since the one before, four examinations a block.
double writeExaminations(SheetWriter& out, const ScoredEntries& subject, const SheetFacts& facts,
                         double y) {
    std::vector<std::pair<std::string, const ScoredEntries*>> all;
    for (const EarlierExamination& earlier : facts.earlier)
        all.emplace_back(earlier.examinedOn, &earlier.entries);
    all.emplace_back(
        facts.examinedOn.empty() ? std::string(words::thisExamination) : facts.examinedOn,
        &subject);

    constexpr std::size_t perBlock = 4;
    constexpr double captionRight = left + 56, column = (right - captionRight) / perBlock;
    constexpr double scoreWidth = column * 0.62, row = 4.4;
    const std::size_t rows = subject.scores.shown.size() + 1;  // and the verdict
    out.text(left, y, words::examinations, headingSize, W::Bold);
    y += 3;
    for (std::size_t first = 0; first < all.size(); first += perBlock) {
        if (!out.fits(y, row * double(rows + 1) + 3)) out.newPage(y);
        const std::size_t end = std::min(first + perBlock, all.size());
        y += row;
        for (std::size_t i = first; i < end; ++i) {
            const double x = captionRight + double(i - first) * column;
            const W weight = i + 1 == all.size() ? W::Bold : W::Regular;
            out.text(x + scoreWidth / 2, y - 1, all[i].first,
                     fittingSize(all[i].first, scoreWidth - 1, smallSize + 0.2, weight), weight,
                     Anchor::Middle, "exam-date-" + std::to_string(i));
            if (i > 0)
                out.text(x + scoreWidth + (column - scoreWidth) / 2, y - 1, words::change,
                         smallSize, W::Regular, Anchor::Middle);
        }
        out.line(left, y, right, y, 0.2, "#000000");
        for (std::size_t r = 0; r < rows; ++r) {
            y += row;
            const bool verdict = r + 1 == rows;
            const std::string caption = verdict ? design("Frame4").caption
                                                : std::string((*subject.scores.scales)[r].caption);
            out.text(left, y - 1.2, caption,
                     fittingSize(caption, captionRight - left - 2, smallSize + 0.2, W::Regular));
            const std::string id =
                verdict ? "verdict" : std::string((*subject.scores.scales)[r].id);
            for (std::size_t i = first; i < end; ++i) {
                const PersonScores& scores = all[i].second->scores;
                const double x = captionRight + double(i - first) * column;
                const W weight = i + 1 == all.size() ? W::Bold : W::Regular;
                const std::string shown =
                    verdict ? std::string(scores.psychological.verdict) : scores.shown[r];
                out.text(x + scoreWidth / 2, y - 1.2, shown,
                         fittingSize(shown, scoreWidth - 1, bodySize, weight), weight,
                         Anchor::Middle, "exam-" + std::to_string(i) + "-" + id);
                if (i == 0) continue;
                const PersonScores& before = all[i - 1].second->scores;
                const std::string change =
                    !verdict ? changeText(before.shown[r], scores.shown[r])
                    : before.psychological.verdict == scores.psychological.verdict
                        ? std::string(words::sameVerdict)
                        : std::string(words::otherVerdict);
                out.text(x + scoreWidth + (column - scoreWidth) / 2, y - 1.2, change, smallSize,
                         W::Regular, Anchor::Middle, "exam-change-" + std::to_string(i) + "-" + id);
            }
            out.line(left, y, right, y, verdict ? 0.2 : 0.1, verdict ? "#000000" : "#808080");
        }
        y += 5;
    }
    return y;
}

// A heading and its paragraph, flowing onto the next page if need be.
// A heading and its text broken into lines at a size, ready to write.
struct Paragraph {
    std::string_view heading;
    std::vector<std::string> lines;
    std::string key;  // for the ids of its lines
};

constexpr double paragraphGap = 1.5;

// The interpretation texts of the person's scales, and how the axes read.
std::vector<Paragraph> paragraphs(const ScoredEntries& subject, double size) {
    std::vector<Paragraph> all;
    const auto add = [&](std::string_view heading, std::string_view text, std::string_view key) {
        all.push_back({heading, wrapped(text, right - left, size, W::Regular), std::string(key)});
    };
    for (const ProfileScale& scale : *subject.scores.scales)
        add(scale.caption, interpretationText(scale.id), scale.id);
    add(words::readingScales, words::readingScalesOnSheet, "reading");
    return all;
}

// A heading and its lines. A page break within it leaves at least two of
// its lines on either page, the heading with them: never one line alone.
void writeParagraph(SheetWriter& out, double& y, double size, const Paragraph& paragraph) {
    const double height = size * lineGap;
    const std::vector<std::string>& lines = paragraph.lines;
    const auto onThisPage = [&] {
        const std::size_t room = out.linesLeft(y, height);
        return std::min(room > 0 ? room - 1 : 0, lines.size());  // under the heading
    };
    std::size_t first = onThisPage();
    if (lines.size() - first == 1) --first;  // the last line goes over with the one before it
    if (first < std::min<std::size_t>(2, lines.size())) {
        out.newPage(y);
        first = onThisPage();
    }
    out.text(left, out.lineAt(y, height), paragraph.heading, size, W::Bold, Anchor::Start,
             "heading-" + paragraph.key);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == first) out.newPage(y);
        out.text(left, out.lineAt(y, height), lines[i], size, W::Regular, Anchor::Start,
                 "line-" + paragraph.key + "-" + std::to_string(i));
    }
    y += paragraphGap;
}

}  // namespace

std::string resultSheet(const ScoredEntries& subject, const SheetFacts& facts) {
    std::string running =
        trimmed(windowCaption) + ". " + std::string(words::madeOn) + " " + facts.madeOn + ".";
    if (!facts.personId.empty())
        running += " " + std::string(words::personLine) + ": " + facts.personId;
    SheetWriter out(std::move(running));
    const double entriesTop = writeHeading(out, facts);
    const double entriesEnd = writeEntries(out, subject, facts, entriesTop);
    double y = writeScales(out, subject, entriesEnd + 8) + 9;

    out.text(left, y,
             design("Frame4").caption + ": " + std::string(subject.scores.psychological.verdict),
             headingSize + 0.5, W::Bold, Anchor::Start, "verdict");
    y += 4;
    if (!facts.earlier.empty()) y = writeExaminations(out, subject, facts, y + 5);
    if (facts.withTexts) {
        out.line(left, y, right, y, 0.2, "#808080");
        y += 5.5;
        out.text(left, y, words::interpretations, headingSize, W::Bold);
        y += 2;
        for (const Paragraph& paragraph : paragraphs(subject, paragraphSize))
            writeParagraph(out, y, paragraphSize, paragraph);
    }
    out.footers(words::computedBy);
    return out.document();
}

int sheetPageCount(std::string_view svg) {
    const std::string_view key = "viewBox=\"0 0 ";
    const auto at = svg.find(key);
    if (at == std::string_view::npos) return 0;
    std::string_view rest = svg.substr(at + key.size());
    rest.remove_prefix(std::min(rest.find(' ') + 1, rest.size()));
    // Every page is a whole number of millimetres high.
    int height = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), height);
    return int(std::lround(height / sheetPageHeight));
}

}  // namespace quorvel::sheet
