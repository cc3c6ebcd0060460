#pragma once

// A result sheet painted into PDF pages, ready for a PdfDocument.

#include <string>
#include <string_view>
#include <vector>

#include "pdf_page_recorder.h"
#include "sheet_painter.h"

namespace quorvel::sheet {

// The painter and the recorder of one thread's sheets, kept from one sheet
// to the next with the texts they have set. Needs a QGuiApplication.
class PdfSheetPages {
   public:
    explicit PdfSheetPages(PdfFaces& faces);

    // The sheet's pages, as the file stores them (storedPage); false, with
    // problem() set, where the sheet cannot be painted.
    bool paint(std::string_view svg, std::vector<std::string>& pages);
    const QString& problem() const { return painter_.problem(); }
    // What every sheet painted here showed.
    const GlyphsShown& shown() const { return recorder_.shown(); }

   private:
    PdfPageRecorder recorder_;
    SheetPainter painter_;
};

}  // namespace quorvel::sheet
