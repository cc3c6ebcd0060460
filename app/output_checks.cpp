// The checks on quorvel-score's outputs, made before anything is read or written.

#include "output_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "output_file.h"

namespace quorvel::score {

using batch::identityOf;
using batch::sharesFile;

// Compares the name's extension with the known ones and refuses just when it belongs to another
// kind. With kind Xlsx, "book.ODS" becomes ".ods", meets the Ods entry and is refused, while
// "book.xlsx", "book.dat" and an empty path run through the loop to the empty answer.
std::string misnamedOutput(const std::string& path, OutputKind kind) {
    struct Named {
        std::string_view extension;
        OutputKind kind;
    };
    constexpr Named names[] = {{".csv", OutputKind::Text},
                               {".tsv", OutputKind::Text},
                               {".txt", OutputKind::Text},
                               {".xlsx", OutputKind::Xlsx},
                               {".ods", OutputKind::Ods}};
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path.
    // Cutting the directory off first keeps its dots out: "out.d/result" has no extension.
    const std::string name = path.substr(path.rfind('/') + 1);
    // Without a dot, npos is cut down to the name's size and the extension is empty; substr would
    // throw on npos itself.
    std::string extension = name.substr(std::min(name.rfind('.'), name.size()));
    // The cast matters for non-ASCII names, since tolower is undefined for a negative char.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const Named& named : names) {
        if (named.extension != extension || named.kind == kind) continue;
        const std::string_view wanted = kind == OutputKind::Text
                                            ? "текстовая таблица (.csv, .tsv, .txt)"
                                        : kind == OutputKind::Xlsx ? "книга .xlsx"
                                                                   : "книга .ods";
        return "-o " + path + ": результат - " + std::string(wanted) +
               ", а имя файла говорит о другом виде; укажите имя с таким расширением";
    }
    return {};
}

// Files are compared by identity, not by the spelling of their paths. The first clash found is the
// one reported: the table's output against the input, then the sheets, then the report.
std::string collision(int input, const ScoreArguments& run) {
    const std::string& sheetsPath = run.sheetsPath;
    constexpr std::string_view kept = ": он не перезаписывается, укажите другой файл";
    const auto inputFile = identityOf(input);
    // Without -o the table goes to descriptor 1, so the file a shell redirected it to is the one
    // compared.
    const auto output = run.output.empty() ? identityOf(STDOUT_FILENO) : identityOf(run.output);
    if (sharesFile(output, inputFile)) {
        return (run.output.empty() ? "стандартный вывод направлен в сам входной файл"
                                   : "-o называет сам входной файл " + run.output) +
               std::string(kept);
    }
    // The sheets and the report, each against the input, the table's output
    // and the one before it.
    std::optional<batch::FileIdentity> before;
    std::string_view beforeOption;
    for (const auto& [option, path] : {std::pair{std::string_view("--sheets"), &sheetsPath},
                                       std::pair{std::string_view("--report"), &run.reportPath}}) {
        // An option not given is skipped before it can become the earlier file that the next one
        // is compared with.
        if (path->empty()) continue;
        const auto file = identityOf(*path);
        if (sharesFile(file, inputFile))
            return std::string(option) + " называет сам входной файл " + *path + std::string(kept);
        if (sharesFile(file, output)) {
            return run.output.empty()
                       ? std::string(option) + " " + *path +
                             " - стандартный вывод, куда пишется таблица: укажите другой файл "
                             "или -o"
                       : std::string(option) + " и -o называют один файл " + *path +
                             ": укажите разные файлы";
        }
        // beforeOption is still empty on the first path taken, so this can hold only for the
        // report, once --sheets was given too.
        if (!beforeOption.empty() && sharesFile(file, before))
            return std::string(beforeOption) + " и " + std::string(option) +
                   " называют один файл " + *path + ": укажите разные файлы";
        before = file;
        beforeOption = option;
    }
    return {};
}

}  // namespace quorvel::score
