#pragma once

// The result sheets of a run as one PDF file, a page or two a sheet.

#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "pdf_document.h"
#include "pdf_page_recorder.h"
#include "pdf_sheet_pages.h"
#include "pieces_in_flight.h"
#include "sheet_file.h"

namespace quorvel::batch {

// The result sheets of a run, one after another in one PDF, written to an
// open file descriptor that the caller owns and puts in place. Each sheet
// is painted and its pages deflated on the jobs, and the pages are written
// in the order the sheets came; the faces go in once, at the end. Needs a
// QGuiApplication.
class PdfSheets : public SheetFile {
   public:
    PdfSheets(int fd, unsigned jobs);
    ~PdfSheets() override;

    void add(std::function<std::string()> sheet) override;
    bool finish() override;
    int sheets() const override { return sheets_; }
    const std::string& problem() const override { return problem_; }

   private:
    // A sheet on its way: what draws it, then its pages as the file stores
    // them, or why it has none.
    struct Piece {
        std::function<std::string()> sheet;
        std::vector<std::string> pages;
        QString problem;
        bool ranOut = false;
    };
    void paint(Piece& piece);
    void takeOldest();
    void fail(const std::string& problem);
    void ranOut();

    FileSink file_;
    std::unique_ptr<sheet::PdfDocument> document_;
    sheet::PdfFaces faces_;
    // The pages of each piece painted at once, kept from one to the next.
    std::mutex paintingsMutex_;
    std::vector<std::unique_ptr<sheet::PdfSheetPages>> paintings_;
    std::vector<sheet::PdfSheetPages*> idle_;
    int sheets_ = 0;
    std::string problem_;
    PiecesInFlight<Piece> pieces_;  // gone first: its jobs use all the above
};

}  // namespace quorvel::batch
