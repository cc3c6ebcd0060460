#pragma once

// Pages painted with QPainter, recorded as PDF page descriptions: the
// sheet's own PDF writer, so that sheets can be painted on several threads
// at once and joined into one document that embeds each face once.

#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QRawFont>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "true_type_subset.h"

namespace quorvel::sheet {

// The page in a PDF file, in whole points: A4 as printers take it.
inline constexpr int pdfPageWidth = 595, pdfPageHeight = 842;

// The faces the pages of one document are set in, shared by every
// recorder of its pages (on whatever thread): a face is known by its
// number, the same on every page.
class PdfFaces {
   public:
    struct Face {
        std::string name;  // the face's PostScript name
        FaceMetrics metrics;
        FontTables tables;
    };

    // The number of a raw font's face, from 0, in the order first seen.
    int number(const QRawFont& font);
    // A face, once numbered; it does not move as more are.
    const Face& face(int number) const;
    int count() const;

   private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Face>> faces_;
    QHash<QString, int> numbers_;
};

// What a document's pages show of each face: by glyph, the character it
// stands for (the least, where several share it), 0 for a glyph not shown.
using GlyphsShown = std::vector<std::vector<char32_t>>;

// Adds what other pages showed to what these showed.
void addShown(GlyphsShown& shown, const GlyphsShown& more);

class PdfPageEngine;

// An A4 page in hundredths of a millimetre (y growing down), recording
// what is painted on it. Painting begins the first page and ending it
// ends the last.
class PdfPageRecorder : public QPaintDevice {
   public:
    explicit PdfPageRecorder(PdfFaces& faces);
    ~PdfPageRecorder() override;

    QPaintEngine* paintEngine() const override;

    // Ends the page being painted and begins the next.
    bool newPage();

    // The pages ended since the last call, each as its content stream.
    std::vector<std::string> takePages();

    const GlyphsShown& shown() const;

   protected:
    int metric(PaintDeviceMetric metric) const override;

   private:
    std::unique_ptr<PdfPageEngine> engine_;
};

}  // namespace quorvel::sheet
