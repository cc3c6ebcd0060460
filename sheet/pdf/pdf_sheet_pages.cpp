#include "pdf_sheet_pages.h"

#include "pdf_document.h"

namespace quorvel::sheet {

PdfSheetPages::PdfSheetPages(PdfFaces& faces)
    : recorder_(faces), painter_(recorder_, [this] { return recorder_.newPage(); }) {}

bool PdfSheetPages::paint(std::string_view svg, std::vector<std::string>& pages) {
    const bool painted = painter_.add(svg) && painter_.finish();
    // Taken even from a sheet that failed, so that the next begins clean.
    for (const std::string& page : recorder_.takePages())
        if (painted) pages.push_back(storedPage(page));
    return painted;
}

}  // namespace quorvel::sheet
