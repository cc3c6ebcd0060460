// The result sheets' PDF, painted with Qt: the module quorvel-score loads for --sheets.

#include "pdf_sheets.h"

#include <sys/resource.h>

#include <QGuiApplication>
#include <cerrno>
#include <iostream>

#include "form_texts.h"
#include "out_of_memory.h"
#include "sheet_painter.h"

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

PdfSheets::PdfSheets(int fd, unsigned jobs) : file_(fd), pieces_(startJobPool(jobs)) {
    if (!roomForSheets()) {
        fail("для листов результатов нужно не меньше " + std::to_string(sheetsNeed >> 20) +
             " МиБ памяти, а ограничение (ulimit -v или -d) оставляет меньше");
        return;
    }
    // Here, before any job paints: the faces are the application's.
    if (!sheet::loadSheetFonts()) {
        fail("не удаётся загрузить шрифт PT Sans");
        return;
    }
    document_ = std::make_unique<sheet::PdfDocument>(
        [this](std::string_view bytes) { return file_.write(bytes); }, form::programTitle);
}

PdfSheets::~PdfSheets() {
    // The jobs still out end before what they paint with.
    while (pieces_.any()) static_cast<void>(pieces_.takeOldest());
}

void PdfSheets::fail(const std::string& problem) {
    if (problem_.empty()) problem_ = problem;
}

void PdfSheets::ranOut() {
    fail("недостаточно памяти; записано листов: " + std::to_string(sheets_) + ", файл не записан");
}

// On a job: the sheet drawn and painted with a recorder no other job
// holds, its pages deflated.
void PdfSheets::paint(Piece& piece) {
    sheet::PdfSheetPages* painting = nullptr;
    unlessOutOfMemory(
        [&] {
            {
                const std::lock_guard lock(paintingsMutex_);
                if (idle_.empty()) {
                    paintings_.push_back(std::make_unique<sheet::PdfSheetPages>(faces_));
                    idle_.push_back(paintings_.back().get());
                }
                painting = idle_.back();
                idle_.pop_back();
            }
            if (!painting->paint(piece.sheet(), piece.pages)) piece.problem = painting->problem();
        },
        [&] { piece.ranOut = true; });
    // One that ran out part way is left as it stands: the sheets stop there.
    if (painting != nullptr && !piece.ranOut) {
        const std::lock_guard lock(paintingsMutex_);
        idle_.push_back(painting);
    }
}

void PdfSheets::takeOldest() {
    Piece& piece = pieces_.takeOldest();
    if (piece.ranOut) ranOut();
    if (!piece.problem.isEmpty()) fail(piece.problem.toStdString());
    if (problem_.empty()) {
        for (const std::string& page : piece.pages) document_->addPage(page);
        ++sheets_;
    }
    piece.pages.clear();
    piece.sheet = nullptr;
}

void PdfSheets::add(std::function<std::string()> sheet) {
    if (!problem_.empty()) return;
    unlessOutOfMemory(
        [&] {
            if (pieces_.full()) takeOldest();
            if (!problem_.empty()) return;
            Piece& piece = pieces_.next();
            piece.sheet = std::move(sheet);
            piece.problem.clear();
            piece.ranOut = false;
            pieces_.hand([this, &piece] { paint(piece); });
        },
        [&] { ranOut(); });
}

bool PdfSheets::finish() {
    unlessOutOfMemory(
        [&] {
            while (pieces_.any()) takeOldest();
            if (!problem_.empty() || document_ == nullptr) return;
            sheet::GlyphsShown shown;
            for (const auto& painting : paintings_) sheet::addShown(shown, painting->shown());
            if (!document_->finish(faces_, shown)) fail(file_.error());
        },
        [&] { ranOut(); });
    return problem_.empty();
}

}  // namespace quorvel::batch

// The module's entry point: Qt's application, made once, drawing on no
// screen, then the file.
extern "C" __attribute__((visibility("default"))) quorvel::batch::SheetFile* quorvelOpenPdfSheets(
    int fd, unsigned jobs) {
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
    return new quorvel::batch::PdfSheets(fd, jobs);
}
