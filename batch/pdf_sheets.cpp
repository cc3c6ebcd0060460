#include "pdf_sheets.h"

#include "form_texts.h"

namespace quorvel::batch {

PdfSheets::PdfSheets(const std::string& path) : file_(QString::fromStdString(path)) {
    if (!file_.open(QIODevice::WriteOnly)) {
        fail("не удаётся записать файл (" + file_.errorString().toStdString() + ")");
        return;
    }
    writer_ = std::make_unique<QPdfWriter>(&file_);
    printing::useSheetPage(*writer_);
    writer_->setCreator(
        QString::fromUtf8(form::programTitle.data(), qsizetype(form::programTitle.size())));
    painter_ = std::make_unique<printing::SheetPainter>(*writer_);
}

void PdfSheets::fail(const std::string& problem) {
    if (problem_.empty()) problem_ = problem;
}

void PdfSheets::add(const std::string& svg) {
    if (!problem_.empty()) return;
    if (!painter_->add(svg)) return fail(painter_->problem().toStdString());
    ++sheets_;
}

bool PdfSheets::finish() {
    if (!painter_) return problem_.empty();
    if (!painter_->finish()) fail(painter_->problem().toStdString());
    painter_.reset();
    writer_.reset();
    if (!problem_.empty() || sheets_ == 0) {
        file_.cancelWriting();
        file_.commit();
    } else if (!file_.commit()) {
        fail("ошибка записи (" + file_.errorString().toStdString() + ")");
    }
    return problem_.empty();
}

}  // namespace quorvel::batch
