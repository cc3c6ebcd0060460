// Loads the result sheets' module, from beside the program or where it is installed.

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "sheet_file.h"

namespace quorvel::batch {
namespace {

// What the module could not do, as a sheet file that keeps the problem.
class FailedSheetFile : public SheetFile {
   public:
    explicit FailedSheetFile(std::string problem) : problem_(std::move(problem)) {}
    void add(std::function<std::string()>) override {}
    bool finish() override { return false; }
    int sheets() const override { return 0; }
    const std::string& problem() const override { return problem_; }

   private:
    std::string problem_;
};

// The module beside the program (the build) or in the program's own
// library folder (an installation).
std::filesystem::path modulePath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path beside = program.parent_path() / QUORVEL_SHEETS_MODULE_NAME;
    if (std::filesystem::exists(beside, error)) return beside;
    return program.parent_path() / QUORVEL_SHEETS_MODULE_INSTALLED;
}

}  // namespace

std::unique_ptr<SheetFile> openPdfSheets(int fd, unsigned jobs) {
    const std::filesystem::path module = modulePath();
    // Kept loaded to the end of the run: the sheets' code lives in it.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return std::make_unique<FailedSheetFile>(
            "не удаётся загрузить модуль листов результатов (" + std::string(dlerror()) + ")");
    }
    auto* open = reinterpret_cast<OpenSheetFile*>(dlsym(handle, openSheetFileSymbol));
    if (open == nullptr) {
        return std::make_unique<FailedSheetFile>("модуль листов результатов неполон: " +
                                                 module.string());
    }
    return std::unique_ptr<SheetFile>(open(fd, jobs));
}

}  // namespace quorvel::batch
