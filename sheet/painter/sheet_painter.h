#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace quorvel::sheet {

// A text laid out in its font, once for every sheet that holds it: most of a
// sheet's words are the same from one sheet to the next.
struct SetText {
    QStaticText text;
    QFont font;
    qreal width;   // its advance
    qreal ascent;  // from its top to its baseline
};

class TypeCache {
   public:
    std::shared_ptr<const SetText> set(const QString& text, const QString& family, int pixelSize,
                                       bool bold);

   private:
    std::unordered_map<QString, std::shared_ptr<const SetText>> texts_;
};

// Paints result sheets, page after page, onto a paged device: a printer, a
// PDF file, the sheet's own PDF pages. Needs a QGuiApplication.
class SheetPainter {
   public:
    explicit SheetPainter(QPagedPaintDevice& device);
    // A device that ends a page and begins the next with newPage.
    SheetPainter(QPaintDevice& device, std::function<bool()> newPage);
    ~SheetPainter();
    SheetPainter(const SheetPainter&) = delete;
    SheetPainter& operator=(const SheetPainter&) = delete;

    // Adds every page of one sheet (SVG text from resultSheet) after the
    // pages painted so far. False, with problem() set, if it cannot.
    bool add(std::string_view svg);

    // Ends the painting; false if the device failed. A sheet added after
    // it begins the painting again, on a device that begins anew (the
    // texts set for the sheets before kept).
    bool finish();

    const QString& problem() const { return problem_; }

   private:
    bool fail(const QString& problem);

    QPaintDevice& device_;
    std::function<bool()> newPage_;
    std::unique_ptr<QPainter> painter_;
    TypeCache type_;
    int pages_ = 0;
    QString problem_;
};

// Loads the sheet's faces for the process, once; false if they cannot be.
// On the thread of the QGuiApplication before any other paints a sheet.
bool loadSheetFonts();

// Sets the device to A4 portrait without margins, as the sheet is drawn.
void useSheetPage(QPagedPaintDevice& device);

}  // namespace quorvel::sheet
