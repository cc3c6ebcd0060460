// The result sheets' PDF, drawn with Qt: the module quorvel-score loads for --sheets.

#include "pdf_sheets.h"

#include <sys/resource.h>

#include <QGuiApplication>
#include <cerrno>
#include <iostream>

#include "form_texts.h"
#include "out_of_memory.h"

namespace quorvel::batch {

namespace {

// Qt does not survive every failed allocation (some of its own go
// unchecked), so the sheets want room that a limit of address space or of
// data (ulimit -v, -d) may not leave them: below it they are refused at
// once, and the table goes on.
constexpr rlim_t sheetsNeed = rlim_t(256) << 20;

bool roomForSheets() {
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            limit.rlim_cur < sheetsNeed)
            return false;
    }
    return true;
}

}  // namespace

PdfSheets::PdfSheets(int fd) {
    if (!roomForSheets()) {
        fail("для листов результатов нужно не меньше " + std::to_string(sheetsNeed >> 20) +
             " МиБ памяти, а ограничение (ulimit -v или -d) оставляет меньше");
        return;
    }
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        fail("не удаётся записать файл (" + file_.errorString().toStdString() + ")");
        return;
    }
    writer_ = std::make_unique<QPdfWriter>(&file_);
    sheet::useSheetPage(*writer_);
    writer_->setCreator(
        QString::fromUtf8(form::programTitle.data(), qsizetype(form::programTitle.size())));
    painter_ = std::make_unique<sheet::SheetPainter>(*writer_);
}

void PdfSheets::fail(const std::string& problem) {
    if (problem_.empty()) problem_ = problem;
}

// Memory run out inside the painter or the PDF writer: the sheets stop
// there, and the table goes on. Neither is ended or destroyed, since Qt
// may not be able to do either now; the process ends soon, and the file
// is dropped.
void PdfSheets::ranOut() {
    fail("недостаточно памяти; записано листов: " + std::to_string(sheets_) + ", файл не записан");
    static_cast<void>(painter_.release());
    static_cast<void>(writer_.release());
}

void PdfSheets::add(const std::string& svg) {
    if (!problem_.empty()) return;
    unlessOutOfMemory(
        [&] {
            if (!painter_->add(svg)) return fail(painter_->problem().toStdString());
            ++sheets_;
        },
        [&] { ranOut(); });
}

bool PdfSheets::finish() {
    if (!painter_) return problem_.empty();
    const bool ended = unlessOutOfMemory(
        [&] {
            if (!painter_->finish()) fail(painter_->problem().toStdString());
            painter_.reset();
            writer_.reset();
            return true;
        },
        [&] {
            ranOut();
            return false;
        });
    if (!ended) return false;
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
        // They are named by the program that loaded the module.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << program_invocation_short_name << ": " << text.toStdString() << '\n';
        });
        static int argc = 3;
        static char platform[] = "-platform", offscreen[] = "offscreen";
        static char* argv[] = {program_invocation_short_name, platform, offscreen, nullptr};
        new QGuiApplication(argc, argv);  // lives as long as the process
    }
    return new quorvel::batch::PdfSheets(fd);
}
