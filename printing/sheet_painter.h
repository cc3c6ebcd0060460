#pragma once

#include <QString>
#include <memory>
#include <string_view>

class QPagedPaintDevice;
class QPainter;

namespace quorvel::printing {

// Paints result sheets, page after page, onto a paged device: a printer or
// a PDF file. Needs a QGuiApplication.
class SheetPainter {
   public:
    explicit SheetPainter(QPagedPaintDevice& device);
    ~SheetPainter();
    SheetPainter(const SheetPainter&) = delete;
    SheetPainter& operator=(const SheetPainter&) = delete;

    // Adds every page of one sheet (SVG text from resultSheet) after the
    // pages painted so far. False, with problem() set, if it cannot.
    bool add(std::string_view svg);

    // Ends the painting; false if the device failed.
    bool finish();

    const QString& problem() const { return problem_; }

   private:
    bool fail(const QString& problem);

    QPagedPaintDevice& device_;
    std::unique_ptr<QPainter> painter_;
    int pages_ = 0;
    QString problem_;
};

// Sets the device to A4 portrait without margins, as the sheet is drawn.
void useSheetPage(QPagedPaintDevice& device);

}  // namespace quorvel::printing
