// quorvel-score: scores every row of a table exactly as the window would.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <variant>

#include "program_lines.h"
#include "score_arguments.h"
#include "score_run.h"

int main(int argc, char** argv) {
    using namespace quorvel::score;
    // A closed pipe is a failed write, reported like any other; so is a
    // file grown past the size limit (ulimit -f), which would end the run
    // at once, saying nothing.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::variant<ScoreArguments, int> parsed = parseArguments(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    ScoreArguments& run = std::get<ScoreArguments>(parsed);

    if (run.file == "-") return scoreInto(STDIN_FILENO, "-", run);
    const int fd = open(run.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        say({run.file, ": не удаётся открыть файл"});
        return quorvel::batch::exitFormatError;
    }
    const int status = scoreInto(fd, run.file, run);
    close(fd);
    return status;
}
