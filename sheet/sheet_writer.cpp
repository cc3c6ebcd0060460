/*
 * Turns numbers and texts into what fits on the sheet, and draws the empty grid of the factor
 * profile. Line breaking and size fitting both rest on textWidth, so a text has to be measured at
 * the size and weight it will be written in. The grid is drawn first and hands back the top of its
 * rows, from which the caller places the typed values, lines and marks.
 */
#include "sheet_writer.h"

#include "control_table.h"
#include "factor_scores.h"

namespace quorvel::sheet {

std::string number(double value) {
    // Rounded before the sign is looked at, so -0.004 comes out as "0" and not "-0". Trailing
    // zeros go as well: 2.5 gives "2.5", 0.05 gives "0.05" and 3 gives "3".
    const long long hundredths = std::llround(value * 100);
    std::string out = (hundredths < 0 ? "-" : "") + std::to_string(std::llabs(hundredths) / 100);
    if (const long long fraction = std::llabs(hundredths) % 100; fraction != 0) {
        out += '.';
        out += char('0' + fraction / 10);
        if (fraction % 10 != 0) out += char('0' + fraction % 10);
    }
    return out;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Splits at the first hyphen, once the quotes are gone. The part before it is the high pole, as
// the scales' axes use the pair; without a hyphen the second part is empty.
std::pair<std::string, std::string> poles(std::string_view caption) {
    std::string text(caption);
    std::erase(text, '"');
    const auto dash = text.find('-');
    if (dash == std::string::npos) return {trimmed(text), {}};
    return {trimmed(std::string_view(text).substr(0, dash)),
            trimmed(std::string_view(text).substr(dash + 1))};
}

std::vector<std::string> wrapped(std::string_view text, double width, double size, W weight) {
    std::vector<std::string> lines;
    std::string line;
    auto fits = [&](const std::string& candidate) {
        return textWidth(candidate, size, weight) <= width;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        // Without a further space the word runs to the end, and the step past it then ends the
        // loop. Repeated spaces give empty words, which are skipped, so they shrink to one.
        const std::size_t space = std::min(text.find(' ', at), text.size());
        std::string word(text.substr(at, space - at));
        at = space + 1;
        if (word.empty()) continue;
        std::string joined = line;
        if (!joined.empty()) joined += ' ';
        joined += word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
        // Split a word too wide for any line at a character boundary.
        while (!fits(word)) {
            std::size_t cut = word.size();
            // Steps back a whole UTF-8 character at a time, passing over continuation bytes
            // (10xxxxxx): a word of five two-byte letters is tried at 8 bytes, then 6.
            while (cut > 1 && !fits(word.substr(0, cut))) {
                do --cut;
                while (cut > 1 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80);
            }
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        // What is left of a split word stays open as the current line, so that the next word can
        // still join it.
        line = word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

double fittingSize(std::string_view text, double width, double size, W weight) {
    const double natural = textWidth(text, size, weight);
    // Scales in proportion to the width: size 3 for a text 60 wide in a space of 40 gives 2. It
    // stops at 1.5, so a very long text may still overrun.
    return natural <= width ? size : std::max(size * width / natural, 1.5);
}

// The ids given are a prefix to the id of every range and pole text drawn here.
double writeProfileGrid(SheetWriter& out, double y, const std::string& ids) {
    namespace words = form::sheet_texts;
    const double rows = double(entryBoxCount - 1) * profileRow;
    const double axisTop = profileAxisTop(y);
    // The poles of the sten scale, set off.
    out.hatchedRect(profileX(1), axisTop, profileX(3) - profileX(1), rows, ids + "low-range");
    out.hatchedRect(profileX(8), axisTop, profileX(10) - profileX(8), rows, ids + "high-range");
    for (int sten = 1; sten <= 10; ++sten) {
        const double x = profileX(sten);
        out.text(x, y + 2, std::to_string(sten), smallSize, W::Regular, Anchor::Middle);
        // Dark enough to stay in a black-and-white copy.
        out.line(x, axisTop, x, axisTop + rows, 0.15, "#404040");
    }
    // Starts at 1 because box 0 holds the age, which has no row; hence box - 1 for both the row
    // and its poles.
    for (std::size_t box = 1; box < entryBoxCount; ++box) {
        const double rowTop = axisTop + double(box - 1) * profileRow;
        const double middle = rowTop + profileRow / 2;
        const std::string_view name = entryBoxNames[box];
        out.line(profileX(1), rowTop, profileX(10), rowTop, 0.15, "#404040");
        out.text(left, middle + 1.1, name, bodySize, W::Bold);
        // The factor's poles, low before its row, high after it.
        const auto& [lowPole, highPole] = words::factorPoles[box - 1];
        // The low pole ends 2 mm before the axis and shrinks to stay 3 mm clear of the typed
        // values' right edge; the high one has up to the right margin.
        const double lowEnd = profileAxisLeft - 2, highStart = profileAxisRight + 2;
        out.text(lowEnd, middle + 1, lowPole,
                 fittingSize(lowPole, lowEnd - (typedRight + 3), smallSize + 0.2, W::Regular),
                 W::Regular, Anchor::End, ids + "low-pole-" + std::string(name));
        out.text(highStart, middle + 1, highPole,
                 fittingSize(highPole, right - highStart, smallSize + 0.2, W::Regular), W::Regular,
                 Anchor::Start, ids + "high-pole-" + std::string(name));
    }
    // Each row drew only its upper edge, so the last one is closed here.
    out.line(profileX(1), axisTop + rows, profileX(10), axisTop + rows, 0.15, "#404040");
    const double below = axisTop + rows + 4;
    out.text(profileX(1), below, words::lowRange, smallSize);
    out.text(profileX(10), below, words::highRange, smallSize, W::Regular, Anchor::End);
    return axisTop;
}

}  // namespace quorvel::sheet
