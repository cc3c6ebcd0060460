#include "pdf_sheets.h"

#include <QGuiApplication>
#include <iostream>

#include "form_texts.h"

namespace quorvel::batch {

PdfSheets::PdfSheets(int fd) {
    if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle)) {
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
    if (problem_.empty() && (!file_.flush() || file_.error() != QFileDevice::NoError))
        fail("ошибка записи (" + file_.errorString().toStdString() + ")");
    file_.close();
    return problem_.empty();
}

}  // namespace quorvel::batch

// The module's entry point: Qt's application, made once, drawing on no
// screen, then the file.
extern "C" __attribute__((visibility("default"))) quorvel::batch::SheetFile* quorvelOpenPdfSheets(
    int fd) {
    if (QGuiApplication::instance() == nullptr) {
        // Qt's own notes (a missing runtime directory, say) are not the
        // program's messages; its failures reach the user through the file.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << "quorvel-score: " << text.toStdString() << '\n';
        });
        static int argc = 3;
        static char name[] = "quorvel-score", platform[] = "-platform", offscreen[] = "offscreen";
        static char* argv[] = {name, platform, offscreen, nullptr};
        new QGuiApplication(argc, argv);  // lives as long as the process
    }
    return new quorvel::batch::PdfSheets(fd);
}
