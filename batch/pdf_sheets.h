#pragma once

#include <QPdfWriter>
#include <QSaveFile>
#include <memory>
#include <string>

#include "sheet_file.h"
#include "sheet_painter.h"

namespace quorvel::batch {

// The result sheets of a run, one after another in one PDF file. Needs a
// QGuiApplication. The file is replaced only by a whole PDF with at least one
// sheet; until then a file of that name stays as it was.
class PdfSheets : public SheetFile {
   public:
    explicit PdfSheets(const std::string& path);

    void add(const std::string& svg) override;
    bool finish() override;
    int sheets() const override { return sheets_; }
    const std::string& problem() const override { return problem_; }

   private:
    void fail(const std::string& problem);

    QSaveFile file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<printing::SheetPainter> painter_;
    int sheets_ = 0;
    std::string problem_;
};

}  // namespace quorvel::batch
