#pragma once

// What the result sheet and the group report share: the A4 page's frame and
// type, the writer of their SVG elements, line breaking in PT Sans, and the
// factor profile's grid.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "form_texts.h"
#include "markup_text.h"
#include "program_version.h"
#include "sheet_font.h"
#include "sheet_page.h"

namespace quorvel::sheet {

// The page's frame, in millimetres.
inline constexpr double left = 18, right = 192, top = 20;
inline constexpr double bodyBottom = 278;  // the footer lies below
inline constexpr double footerLine = 287;

// The factor profile across the page, each row's poles at its ends; below
// it the six scales in two columns of three, the second as the first moved
// by columnShift.
inline constexpr double profileAxisLeft = 80, profileAxisRight = 136;
inline constexpr double profileRow = 4.2;
inline constexpr double typedRight = left + 12;
inline constexpr double scalesLeft = left, scalesRight = 100;
inline constexpr double scaleAxisLeft = scalesLeft + 2, scaleAxisRight = scalesLeft + 70;
inline constexpr double scaleRow = 13;
inline constexpr double columnShift = right - scalesRight;

// Type sizes.
inline constexpr double titleSize = 6, headingSize = 4, bodySize = 3.2, smallSize = 2.6,
                        scoreSize = 5;
// The interpretation texts' size.
inline constexpr double paragraphSize = 3;
inline constexpr double lineGap = 1.25;  // line height over type size for running text

using W = SheetWeight;
enum class Anchor { Start, Middle, End };

// A coordinate or size to the hundredth of a millimetre, as plain digits
// (the general double formatting would bring its tables into the page).
std::string number(double value);

// A text without the spaces around it.
std::string trimmed(std::string_view text);

// A caption's two poles: the first names high scores, the second low ones.
std::pair<std::string, std::string> poles(std::string_view caption);

// Breaks a text into lines no wider than width; a word wider than a line is
// broken between its characters.
std::vector<std::string> wrapped(std::string_view text, double width, double size, W weight);

// The size at which a text fits a width: its own, or smaller down to a floor.
double fittingSize(std::string_view text, double width, double size, W weight);

// Writes the elements of the sheet; y grows down the stacked pages.
class SheetWriter {
   public:
    // running: the line that heads every page after the first.
    explicit SheetWriter(std::string running) : running_(std::move(running)) {}

    void text(double x, double y, std::string_view content, double size, W weight = W::Regular,
              Anchor anchor = Anchor::Start, std::string_view id = {}) {
        body_ += "<text";
        if (!id.empty()) body_ += " id=\"" + std::string(id) + "\"";
        body_ +=
            " x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-size=\"" + number(size) + "\"";
        if (weight == W::Bold) body_ += " font-weight=\"bold\"";
        if (anchor == Anchor::Middle) body_ += " text-anchor=\"middle\"";
        if (anchor == Anchor::End) body_ += " text-anchor=\"end\"";
        body_ += ">" + form::markupText(content) + "</text>\n";
    }

    void line(double x1, double y1, double x2, double y2, double width, std::string_view colour,
              std::string_view id = {}) {
        body_ += "<line";
        if (!id.empty()) body_ += " id=\"" + std::string(id) + "\"";
        body_ += " x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
                 "\" y2=\"" + number(y2) + "\" stroke=\"" + std::string(colour) +
                 "\" stroke-width=\"" + number(width) + "\"/>\n";
    }

    void rect(double x, double y, double width, double height, std::string_view fill,
              std::string_view id = {}) {
        body_ += "<rect";
        if (!id.empty()) body_ += " id=\"" + std::string(id) + "\"";
        body_ += " x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) +
                 "\" height=\"" + number(height) + "\" fill=\"" + std::string(fill) + "\"/>\n";
    }

    // A rectangle set off in a light tone and hatched with fine diagonal
    // lines: the tone shows on screen, the hatching survives a black-and-
    // white copy, where a light grey drops out.
    void hatchedRect(double x, double y, double width, double height, std::string_view id) {
        rect(x, y, width, height, "#E0E0E0", id);
        constexpr double spacing = 1.5;
        // Lines x - y = c, from the rectangle's bottom left corner to its top right.
        for (double c = x - (y + height) + spacing / 2; c < x + width - y; c += spacing) {
            const double from = std::max(x, y + c), to = std::min(x + width, y + height + c);
            if (to > from) line(from, from - c, to, to - c, 0.1, "#000000");
        }
    }

    void circle(double x, double y, double radius, std::string_view id) {
        body_ += "<circle id=\"" + std::string(id) + "\" cx=\"" + number(x) + "\" cy=\"" +
                 number(y) + "\" r=\"" + number(radius) + "\" fill=\"#000000\"/>\n";
    }

    void shape(std::string_view element, const std::vector<std::pair<double, double>>& points,
               std::string_view attributes, std::string_view id = {}) {
        body_ += "<" + std::string(element);
        if (!id.empty()) body_ += " id=\"" + std::string(id) + "\"";
        body_ += " points=\"";
        for (const auto& [x, y] : points) body_ += number(x) + "," + number(y) + " ";
        body_.pop_back();
        body_ += "\" " + std::string(attributes) + "/>\n";
    }

    // Whether a band of that height still fits on the page at y.
    bool fits(double y, double height) const { return y + height <= pageTop() + bodyBottom; }

    // How many lines of that height still fit on the page at y.
    std::size_t linesLeft(double y, double height) const {
        const double room = pageTop() + bodyBottom - y;
        return room <= 0 ? 0 : std::size_t(std::floor(room / height + 1e-9));
    }

    // The next line of running text at y, on a new page when the body is full.
    double lineAt(double& y, double height) {
        if (!fits(y, height)) newPage(y);
        const double baseline = y + height * 0.8;
        y += height;
        return baseline;
    }

    void newPage(double& y) {
        ++pages_;
        text(left, pageTop() + top - 6, running_,
             fittingSize(running_, right - left, smallSize, W::Regular));
        y = pageTop() + top;
    }

    double pageTop() const { return (pages_ - 1) * sheetPageHeight; }
    int pages() const { return pages_; }

    std::string document() const {
        const double height = pages_ * sheetPageHeight;
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" "
               "width=\"" +
               number(sheetPageWidth) + "mm\" height=\"" + number(height) + "mm\" viewBox=\"0 0 " +
               number(sheetPageWidth) + " " + number(height) +
               "\" font-family=\"PT Sans\" fill=\"#000000\">\n"
               "<rect x=\"0\" y=\"0\" width=\"" +
               number(sheetPageWidth) + "\" height=\"" + number(height) +
               "\" fill=\"#FFFFFF\"/>\n" + body_ + "</svg>\n";
    }

    // Ends the document: the footer on every page (the program, its
    // version, then said), numbered when there are two.
    void footers(std::string_view said) {
        const std::string program =
            std::string(form::programTitle) + " " + std::string(form::programVersion) + ". ";
        for (int page = 0; page < pages_; ++page) {
            const double y = page * sheetPageHeight + footerLine;
            line(left, y - 4.5, right, y - 4.5, 0.2, "#808080");
            text(left, y, program + std::string(said), smallSize);
            if (pages_ > 1) {
                text(right, y,
                     std::string(form::sheet_texts::page) + " " + std::to_string(page + 1) + " " +
                         std::string(form::sheet_texts::of) + " " + std::to_string(pages_),
                     smallSize, W::Regular, Anchor::End);
            }
        }
    }

   private:
    std::string running_;
    std::string body_;
    int pages_ = 1;
};

// Where a factor's value stands across the profile (1 to 10).
inline double profileX(double value) {
    return profileAxisLeft + (value - 1) * (profileAxisRight - profileAxisLeft) / 9;
}

// The factor profile's grid from y: the sten numbers, the poles of the sten
// scale set off, each factor's row with its name and its two poles. Returns
// where its first row starts (profileAxisTop); its rows are profileRow
// high. Its elements' ids begin with ids, so that a document may hold
// several grids.
double writeProfileGrid(SheetWriter& out, double y, const std::string& ids = {});
inline double profileAxisTop(double y) {
    return y + 3;
}

// The middle of the row of factor i (from 0) of a grid whose rows start at axisTop.
inline double profileRowMiddle(std::size_t i, double axisTop) {
    return axisTop + (double(i) + 0.5) * profileRow;
}

}  // namespace quorvel::sheet
