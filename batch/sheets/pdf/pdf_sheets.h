#pragma once

// The result sheets of a run as one PDF file, a page or two a sheet.

#include <QFile>
#include <QPdfWriter>
#include <memory>
#include <string>

#include "sheet_file.h"
#include "sheet_painter.h"

namespace quorvel::batch {

// The result sheets of a run, one after another in one PDF, written to an
// open file descriptor that the caller owns and puts in place. Needs a
// QGuiApplication.
class PdfSheets : public SheetFile {
   public:
    explicit PdfSheets(int fd);

    void add(const std::string& svg) override;
    bool finish() override;
    int sheets() const override { return sheets_; }
    const std::string& problem() const override { return problem_; }

   private:
    void fail(const std::string& problem);
    void ranOut();

    QFile file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<sheet::SheetPainter> painter_;
    int sheets_ = 0;
    std::string problem_;
};

}  // namespace quorvel::batch
