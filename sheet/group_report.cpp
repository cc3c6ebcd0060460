/*
 * Turns an already computed GroupReport into the text of an SVG document; means, deviations and
 * medians come in ready, and just the histogram heights, percentages and chart positions are
 * worked out here. Control runs from groupReport through the heading, the whole table, the groups
 * compared by sex, and then each group by itself. The writing functions share one SheetWriter and
 * pass a vertical position y along: each takes the y to start at and returns the y for what
 * follows, so they must be called in page order with the returned value. Charts and tables ask the
 * writer whether they fit before drawing and otherwise start a new page. Element ids are built
 * from a key handed down the calls, such as "all-M" or "g2-F".
 */
#include "group_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <tuple>

#include "control_table.h"
#include "form_texts.h"
#include "profile_scales.h"
#include "psychological_sex.h"
#include "sheet_writer.h"

namespace quorvel::sheet {
namespace {

namespace words = form::report_texts;

// A text with each {key} in it replaced by its value.
std::string filled(std::string_view text,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string out(text);
    for (const auto& [key, value] : values) {
        std::string braced(1, '{');
        braced.append(key).push_back('}');
        // The search goes on after the inserted value, so a value that contains its own braced key
        // is not replaced again and the loop ends.
        for (std::size_t at = out.find(braced); at != std::string::npos;
             at = out.find(braced, at + value.size()))
            out.replace(at, braced.size(), value);
    }
    return out;
}

// A figure with that many decimals after a comma, as Russian texts write
// them, a half rounded away from zero. A mean of halves that lies on a half
// (5.125) may come out of the running sums a hair below it: the nudge, far
// smaller than the distance of any other such mean from a half, takes it there.
std::string decimal(double value, int places) {
    // places is to be 0, 1 or 2; any other number gets the scale of whole figures.
    const long long scale = places == 1 ? 10 : places == 2 ? 100 : 1;
    const double exact = value * double(scale);
    // The nudge is relative to the figure and takes its sign, so negative halves also move away
    // from zero. For 5.125 at two places, exact is about 512.5, the nudge about 5e-9, and the
    // result 513, written "5,13".
    const long long scaled = std::llround(exact + std::copysign(1e-11 * std::abs(exact), exact));
    // The sign is written apart from the digits, because the whole part alone would lose it: -0.5
    // at one place is -5, and 5 / 10 gives 0. A negative value that rounds to zero gets no minus.
    std::string out = (scaled < 0 ? "-" : "") + std::to_string(std::llabs(scaled) / scale);
    if (places > 0) {
        // The remainder drops its leading zeros, so they are put back: 5.05 at two places is 505,
        // the remainder is "5", and the padding makes it "5,05".
        std::string fraction = std::to_string(std::llabs(scaled) % scale);
        out += "," + std::string(std::size_t(places) - fraction.size(), '0') + fraction;
    }
    return out;
}

// A value as it was given (an age, a least or most score): whole, or with
// its one decimal.
std::string given(double value) {
    // The tolerance takes in figures a rounding error away from whole: 27 gives "27" and 5.5 gives
    // "5,5".
    return std::abs(value - std::round(value)) < 1e-9 ? decimal(value, 0) : decimal(value, 1);
}

std::string sdText(const Moments& m) {
    // One value has no spread, so a dash stands in place of the 0 that Moments holds for it.
    return m.count > 1 ? decimal(m.sd, 2) : "—";
}

std::string share(std::size_t part, std::size_t whole) {
    // whole must not be 0, as the division would give no number to round. 3 of 8 gives "37,5%".
    return decimal(100.0 * double(part) / double(whole), 1) + "%";
}

// The order of these scales is that of SexSummary::scales: callers use one index for both, so a
// change of order in one must be made in the other.
const std::array<ProfileScale, 6>& scalesOf(Sex sex) {
    return sex == Sex::Male ? menScales : womenScales;
}

// The groups' mean profiles part by line kind (width and dashes), so that
// they part in a black-and-white copy too.
struct LineKind {
    double width;
    std::string_view dashes;
};
// Indexed by a group's place in report.groups, so a report may hold at most groupLineKinds groups;
// one more would read past the end. Empty dashes mean a solid line.
constexpr LineKind groupLines[groupLineKinds] = {
    {0.45, ""},         {0.3, "1.4,0.7"},
    {0.3, "0.35,0.6"},  {0.3, "2.2,0.6,0.35,0.6"},
    {0.6, "0.8,0.8"},   {0.2, ""},
    {0.45, "3,1"},      {0.2, "1.4,0.7"},
    {0.6, "0.35,1.2"},  {0.2, "2.2,0.6,0.35,0.6,0.35,0.6"},
    {0.45, "0.35,0.6"}, {0.3, "4,1,1,1"}};

std::string stroke(const LineKind& kind) {
    // The fill is turned off because SVG fills even an open polyline unless told not to.
    std::string out =
        "fill=\"none\" stroke=\"#000000\" stroke-width=\"" + number(kind.width) + "\"";
    if (!kind.dashes.empty()) out += " stroke-dasharray=\"" + std::string(kind.dashes) + "\"";
    return out;
}

// One point a factor, from the top row down. shift counts standard deviations: 0 gives the mean
// line, 1 and -1 the edges of the band. Values are held to 1 to 10 to stay on the chart: a mean of
// 9.2 with an SD of 1.5 and a shift of 1 would be 10.7 and is drawn at 10.
std::vector<std::pair<double, double>> meanProfile(const SexSummary& sex, double axisTop,
                                                   double shift = 0) {
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < sex.factors.size(); ++i)
        points.emplace_back(
            profileX(std::clamp(sex.factors[i].mean + shift * sex.factors[i].sd, 1.0, 10.0)),
            profileRowMiddle(i, axisTop));
    return points;
}

// A row for each entry of SexSummary::factors, and 12 mm over; used both to test the room on the
// page and to step past the chart.
constexpr double profileHeight = double(entryBoxCount - 1) * profileRow + 12;

// The mean profile with its band of one SD either side.
double writeMeanProfile(SheetWriter& out, const SexSummary& sex, const std::string& key, double y) {
    // The title and the chart move to a new page together.
    if (!out.fits(y, profileHeight + 6)) out.newPage(y);
    out.text(left, y, words::meanProfile, bodySize, W::Bold);
    // The band under the grid, whose lines and hatching stay on it.
    const double axisTop = profileAxisTop(y + 4);
    std::vector<std::pair<double, double>> band = meanProfile(sex, axisTop, 1);
    const std::vector<std::pair<double, double>> low = meanProfile(sex, axisTop, -1);
    // The lower edge is added from its end back to its start, so the polygon runs down one side
    // and up the other. With three factors the order is high 0, 1, 2, then low 2, 1, 0; without
    // the reversal the outline would cross itself.
    band.insert(band.end(), low.rbegin(), low.rend());
    out.shape("polygon", band, "fill=\"#C4C4C4\" stroke=\"none\"", key + "-band");
    writeProfileGrid(out, y + 4, key + "-");
    const std::vector<std::pair<double, double>> marks = meanProfile(sex, axisTop);
    out.shape("polyline", marks, stroke({0.35, ""}), key + "-profile");
    // factors has one entry fewer than there are entry boxes, and factor i goes with box name i +
    // 1.
    for (std::size_t i = 0; i < marks.size(); ++i)
        out.circle(marks[i].first, marks[i].second, 0.7,
                   key + "-mean-" + std::string(entryBoxNames[i + 1]));
    return axisTop + profileHeight - 3;
}

// The scales' table: its columns' right edges, then the histogram's span.
constexpr double countRight = 92, meanRight = 108, sdRight = 121, medianRight = 137,
                 rangeRight = 153;
constexpr double histogramLeft = 157, histogramRight = right;
constexpr double scaleRowHeight = 12, barRoom = 6.5;

// A histogram's bars: the shown scores 0 to 10, scores past an end counted at it.
std::array<std::size_t, 11> bars(const ScaleSummary& scale) {
    std::array<std::size_t, 11> counted{};
    // Counts are added, not set, since several scores can land in one bar: 3 rows at 10 and 2 at
    // 12 make 5 in the last bar.
    for (const auto& [score, count] : scale.counts)
        counted[std::size_t(std::clamp(score, 0, 10))] += count;
    return counted;
}

double writeScaleRow(SheetWriter& out, const ProfileScale& scale, const ScaleSummary& summary,
                     const std::string& key, double y) {
    const std::string id = key + "-" + std::string(scale.id);
    // The caption stops 12 mm short of the count column's right edge, leaving room for the count,
    // which is set leftwards from that edge.
    const std::vector<std::string> caption =
        wrapped(scale.caption, countRight - 12 - left, smallSize, W::Bold);
    // At most two caption lines are drawn, 3.5 and 6.7 mm below the row's top.
    for (std::size_t i = 0; i < std::min<std::size_t>(caption.size(), 2); ++i)
        out.text(left, y + 3.5 + double(i) * 3.2, caption[i], smallSize, W::Bold);
    const Moments& m = summary.moments;
    // The tuples in the list must all have one type, so each figure has to be a std::string, the
    // count included.
    for (const auto& [x, text, name] :
         {std::tuple{countRight, std::to_string(m.count), "n"},
          std::tuple{meanRight, decimal(m.mean, 2), "mean"}, std::tuple{sdRight, sdText(m), "sd"},
          std::tuple{medianRight, given(summary.median), "median"},
          std::tuple{rangeRight, given(m.min) + "-" + given(m.max), "range"}})
        out.text(x, y + 4.5, text, bodySize, W::Regular, Anchor::End, id + "-" + name);
    // The bars stand on a base line, the highest barRoom tall.
    const std::array<std::size_t, 11> counted = bars(summary);
    const std::size_t most = *std::max_element(counted.begin(), counted.end());
    // Eleven equal steps, one for each score from 0 to 10.
    const double base = y + 8, step = (histogramRight - histogramLeft) / 11;
    out.line(histogramLeft, base, histogramRight, base, 0.2, "#000000", id + "-base");
    for (std::size_t score = 0; score < counted.size(); ++score) {
        // Heights are relative to this scale's fullest bar, so they compare scores within a row,
        // not between rows. If the highest count is 4, a score counted twice gets 3.25 mm. With no
        // scores at all the bars are flat and nothing is divided by zero.
        const double height = most == 0 ? 0 : barRoom * double(counted[score]) / double(most);
        const double x = histogramLeft + double(score) * step;
        // SVG's y grows downwards, so a bar's top edge is the base less its height. The 0.3 mm
        // left free on either side makes a gap of 0.6 mm between bars.
        out.rect(x + 0.3, base - height, step - 0.6, height, "#606060",
                 id + "-bar-" + std::to_string(score));
        // Just 0, 5 and 10 are labelled.
        if (score % 5 == 0)
            out.text(x + step / 2, base + 2.3, std::to_string(score), smallSize - 0.6, W::Regular,
                     Anchor::Middle);
    }
    // The first pole goes to the right end, under score 10, and the second to the left, under 0.
    // Each is fitted to half the width less 1 mm, to keep the two apart.
    const auto [high, low] = poles(scale.caption);
    out.text(
        histogramLeft, base + 4.3, low,
        fittingSize(low, (histogramRight - histogramLeft) / 2 - 1, smallSize - 0.5, W::Regular),
        W::Regular, Anchor::Start, id + "-low");
    out.text(
        histogramRight, base + 4.3, high,
        fittingSize(high, (histogramRight - histogramLeft) / 2 - 1, smallSize - 0.5, W::Regular),
        W::Regular, Anchor::End, id + "-high");
    return y + scaleRowHeight;
}

double writeScales(SheetWriter& out, const SexSummary& sex, const std::string& key, double y) {
    // Room for the header and all six rows, 78 mm, is asked for at once, so the table is not split
    // between pages.
    const double height = 6 + 6 * scaleRowHeight;
    if (!out.fits(y, height)) out.newPage(y);
    out.text(left, y + 3, words::scales, bodySize, W::Bold);
    for (const auto& [x, text] :
         {std::pair{countRight, words::count}, std::pair{meanRight, words::mean},
          std::pair{sdRight, words::sd}, std::pair{medianRight, words::median},
          std::pair{rangeRight, words::range}})
        out.text(x, y + 3, text, smallSize, W::Regular, Anchor::End);
    out.text((histogramLeft + histogramRight) / 2, y + 3, words::shownScores, smallSize, W::Regular,
             Anchor::Middle);
    y += 5;
    // Index i picks both the scale's description and its summary; writeScaleRow returns the top of
    // the next row.
    for (std::size_t i = 0; i < sex.scales.size(); ++i) {
        out.line(left, y, right, y, 0.1, "#808080");
        y = writeScaleRow(out, scalesOf(sex.sex)[i], sex.scales[i], key, y);
    }
    return y + 2;
}

// Both percentages are taken of sex.count, so a summary without rows must not come here. The line
// is fitted to the page's width instead of being wrapped, because the step to the next block is
// fixed.
double writeVerdicts(SheetWriter& out, const SexSummary& sex, const std::string& key, double y) {
    if (!out.fits(y, 6)) out.newPage(y);
    const std::string said =
        std::string(words::verdicts) + ": " + std::string(maleProfileVerdict) + " " +
        std::to_string(sex.maleVerdicts) + " (" + share(sex.maleVerdicts, sex.count) + "), " +
        std::string(femaleProfileVerdict) + " " + std::to_string(sex.femaleVerdicts) + " (" +
        share(sex.femaleVerdicts, sex.count) + ")";
    out.text(left, y + 3, said, fittingSize(said, right - left, bodySize, W::Regular), W::Regular,
             Anchor::Start, key + "-verdicts");
    return y + 8;
}

// Part of the element ids, not a text for the reader.
std::string_view sexKey(Sex sex) {
    return sex == Sex::Male ? "M" : "F";
}

std::string sexHeading(const SexSummary& sex) {
    return std::string(sex.sex == Sex::Male ? words::men : words::women) + ", " +
           std::string(words::count) + " = " + std::to_string(sex.count);
}

// One sex of a group: its count and age, mean profile, scales and verdicts.
double writeSex(SheetWriter& out, const SexSummary& sex, const std::string& key, double y) {
    if (!out.fits(y, 14 + profileHeight)) out.newPage(y);
    out.text(left, y + 4, sexHeading(sex), headingSize, W::Bold, Anchor::Start, key + "-heading");
    out.text(left, y + 9.5,
             filled(words::age, {{"mean", decimal(sex.age.mean, 2)},
                                 {"sd", sdText(sex.age)},
                                 {"min", given(sex.age.min)},
                                 {"max", given(sex.age.max)}}),
             bodySize, W::Regular, Anchor::Start, key + "-age");
    // Each of the three parts may start a new page by itself, so the next must begin at the y it
    // returns.
    y = writeMeanProfile(out, sex, key, y + 14);
    y = writeScales(out, sex, key, y);
    return writeVerdicts(out, sex, key, y);
}

// The sex is added to the group's key, which keeps ids apart as long as a group holds at most one
// summary of each sex.
double writeGroup(SheetWriter& out, const GroupSummary& group, const std::string& key, double y) {
    for (const SexSummary& sex : group.sexes)
        y = writeSex(out, sex, key + "-" + std::string(sexKey(sex.sex)), y);
    return y;
}

std::string groupName(const std::string& name) {
    return name.empty() ? std::string(words::emptyGroup) : name;
}

// The groups of one sex side by side: their mean profiles on one chart,
// and the scales' means in a table, a column a group.
double writeGroupsOfSex(SheetWriter& out, const GroupReport& report, Sex sex, double y) {
    // Each summary is kept with its group's place in the report, not its place among those
    // present. If the second group has no men, the third still has its own line kind and number in
    // the men's chart. The pointers lead into report, which must not change meanwhile.
    std::vector<std::pair<std::size_t, const SexSummary*>> present;
    for (std::size_t g = 0; g < report.groups.size(); ++g)
        for (const SexSummary& summary : report.groups[g].sexes)
            if (summary.sex == sex) present.emplace_back(g, &summary);
    // A sex found in no group takes no space; this also keeps the column width below from being
    // divided by zero.
    if (present.empty()) return y;
    const std::string key = "groups-" + std::string(sexKey(sex));
    // Rounded up: three groups take one row, four take two.
    const std::size_t keyRows = (present.size() + 2) / 3;  // three names a row
    const double keyHeight = 4.0 * double(keyRows);
    if (!out.fits(y, 10 + profileHeight + keyHeight)) out.newPage(y);
    out.text(left, y + 4,
             std::string(sex == Sex::Male ? words::men : words::women) + ": " +
                 std::string(words::groupsProfile),
             headingSize, W::Bold);
    const double axisTop = writeProfileGrid(out, y + 8, key + "-");
    for (const auto& [g, summary] : present)
        out.shape("polyline", meanProfile(*summary, axisTop), stroke(groupLines[g]),
                  key + "-profile-" + std::to_string(g + 1));
    y = axisTop + profileHeight - 3;
    // The key: a sample of each line with its group's name, three a row.
    const double column = (right - left) / 3;
    // k gives the place in the key, g the line kind and the id, so a sample matches its line in
    // the chart.
    for (std::size_t k = 0; k < present.size(); ++k) {
        const auto& [g, summary] = present[k];
        const std::size_t keyRow = k / 3;
        const double x = left + double(k % 3) * column, rowY = y + 4.0 * double(keyRow);
        out.shape("polyline", {{x, rowY - 1}, {x + 10, rowY - 1}}, stroke(groupLines[g]));
        const std::string name = groupName(report.groups[g].name) + " (" +
                                 std::string(words::count) + " = " +
                                 std::to_string(summary->count) + ")";
        out.text(x + 12, rowY, name, fittingSize(name, column - 14, smallSize, W::Regular),
                 W::Regular, Anchor::Start, key + "-key-" + std::to_string(g + 1));
    }
    y += keyHeight + 3;

    // The scales' means, a column a group.
    const double tableHeight = 12 + 7 * 5;
    if (!out.fits(y, tableHeight)) out.newPage(y);
    out.text(left, y + 3, words::scaleMeans, bodySize, W::Bold);
    // The columns share the width to the right of the captions equally, so more groups mean
    // narrower columns, and names are fitted to them. Column k ends at first + width * (k + 1).
    const double first = 80, width = (right - first) / double(present.size());
    y += 8;
    for (std::size_t k = 0; k < present.size(); ++k) {
        const std::string name = groupName(report.groups[present[k].first].name);
        out.text(first + width * double(k + 1) - 0.5, y, name,
                 fittingSize(name, width - 1, smallSize, W::Bold), W::Bold, Anchor::End);
    }
    y += 1.5;
    // Draws one row and moves the captured y down by 4 mm, so the order of the calls is the order
    // of the rows. value turns a group's summary into the cell's text.
    const auto row = [&](std::string_view caption, const std::string& id, auto value) {
        out.line(left, y, right, y, 0.1, "#808080");
        y += 4;
        out.text(left, y - 0.8, caption,
                 fittingSize(caption, first - left - 2, smallSize, W::Regular), W::Regular);
        const std::string ids = key + "-" + id + "-";
        for (std::size_t k = 0; k < present.size(); ++k)
            out.text(first + width * double(k + 1) - 0.5, y - 0.8, value(*present[k].second),
                     smallSize, W::Regular, Anchor::End,
                     ids + std::to_string(present[k].first + 1));
    };
    row(words::count, "n", [](const SexSummary& s) { return std::to_string(s.count); });
    for (std::size_t i = 0; i < 6; ++i) {
        // Captions are those of this sex's own scales, which is why men and women get separate
        // tables.
        const ProfileScale& scale = scalesOf(sex)[i];
        row(std::string(scale.id) + " " + std::string(scale.caption), std::string(scale.id),
            [i](const SexSummary& s) { return decimal(s.scales[i].moments.mean, 2); });
    }
    return y + 6;
}

double writeHeading(SheetWriter& out, const GroupReport& report) {
    out.text(left, top, words::title, titleSize, W::Bold);
    out.text(right, top, std::string(words::madeOn) + " " + report.madeOn, bodySize, W::Regular,
             Anchor::End, "made-on");
    double y = top + 8;
    const std::string table = std::string(words::table) + ": " + report.tableName;
    for (const std::string& line : wrapped(table, right - left, bodySize + 0.6, W::Bold)) {
        out.text(left, y, line, bodySize + 0.6, W::Bold, Anchor::Start, "table-name");
        y += 5;
    }
    out.text(left, y,
             filled(words::rows, {{"scored", std::to_string(report.scored)},
                                  {"refused", std::to_string(report.refused)}}),
             bodySize, W::Regular, Anchor::Start, "rows");
    y += 5;
    // The list, its heading included, is left out when no kinds of refusal are given.
    if (!report.refusals.empty()) {
        out.text(left, y, std::string(words::refusedKinds) + ":", bodySize);
        y += 4.5;
        for (std::size_t i = 0; i < report.refusals.size(); ++i) {
            const auto& [kind, count] = report.refusals[i];
            const std::string line = kind + ": " + std::to_string(count);
            // Each kind is fitted to one line, as the step down is a fixed 4 mm.
            out.text(left + 4, y, line,
                     fittingSize(line, right - left - 4, smallSize + 0.2, W::Regular), W::Regular,
                     Anchor::Start, "refused-" + std::to_string(i + 1));
            y += 4;
        }
    }
    return y + 3;
}

}  // namespace

std::string groupReport(const GroupReport& report) {
    const std::string running = std::string(words::title) + ". " + report.tableName + ". " +
                                std::string(words::madeOn) + " " + report.madeOn + ".";
    SheetWriter out(running);
    double y = writeHeading(out, report);
    // Without a scored row the summaries have nothing to draw or divide by, so a notice takes the
    // place of all charts and tables.
    if (report.scored == 0) {
        out.text(left, y + 4, words::nothingScored, headingSize, W::Bold, Anchor::Start,
                 "nothing-scored");
    } else {
        y = writeGroup(out, report.whole, "all", y);
        // An empty column name means the rows were not grouped, and the report ends with the whole
        // table.
        if (!report.groupColumn.empty()) {
            out.line(left, y, right, y, 0.2, "#808080");
            out.text(left, y + 6, filled(words::groupBy, {{"column", report.groupColumn}}),
                     headingSize + 0.5, W::Bold, Anchor::Start, "group-by");
            y += 10;
            for (const Sex sex : {Sex::Male, Sex::Female})
                y = writeGroupsOfSex(out, report, sex, y);
            // Numbers in ids start at 1 and agree across the report: "g2-M-heading" and
            // "groups-M-profile-2" belong to the same group.
            for (std::size_t g = 0; g < report.groups.size(); ++g) {
                if (!out.fits(y, 12 + profileHeight)) out.newPage(y);
                out.text(
                    left, y + 5, filled(words::group, {{"name", groupName(report.groups[g].name)}}),
                    headingSize + 0.5, W::Bold, Anchor::Start, "group-" + std::to_string(g + 1));
                y = writeGroup(out, report.groups[g], "g" + std::to_string(g + 1), y + 7);
            }
        }
    }
    // The footers come after all the content, when no more pages will be added. The row total
    // counts refused rows too: 40 scored and 2 refused give 42.
    out.footers(filled(
        words::computedFrom,
        {{"table", report.tableName}, {"rows", std::to_string(report.scored + report.refused)}}));
    return out.document();
}

}  // namespace quorvel::sheet
