// The journal: rows appended in each form a journal comes in, read back as
// the scorer reads tables; journals refused, left as they were; appends racing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "commands.h"
#include "journal_file.h"
#include "score_table.h"

namespace quorvel::batch {
namespace {

namespace fs = std::filesystem;

// Appends rows to journals in a temporary folder of each test's own, then checks the bytes on disk
// and what readJournal makes of them. The rows come from person, which runs typed texts through
// the entry form, and row, which adds code and day. An empty string from appendToJournal means the
// row was added, any other is the problem told. Refusals are judged by comparing the bytes before
// and after and, in some tests, by listing the folder for files left behind. The full-disk case
// runs in a forked child that reports through a pipe.
class JournalFiles : public ::testing::Test {
   protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quorvel-journal-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process killed earlier under the same pid may have left a folder of this name; its
        // files would upset the tests that count the folder's entries.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // The read-only test takes the write permission from the folder, and without it remove_all
        // could not unlink what is inside.
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Reads without changing line ends or encoding. A file that is missing or cannot be opened
    // gives an empty string, so equal results prove something only where one side is known to hold
    // bytes.
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const std::string& path, std::string_view bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a following append opens it. Older contents are truncated.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The scorer's output for a table, to compare results with.
    static std::string scored(const std::string& table) {
        // Status and messages are dropped; a failed scoring shows only as output that differs from
        // the expected row.
        std::string output;
        CaughtErrors err;
        scoreTable(table, output, err, "t", {});
        return output;
    }

    struct CaughtErrors : ErrorOutput {
        void write(std::string_view) override {}
    };

    fs::path folder_;
};

ScoredEntries person(Sex sex, const std::string& age, const std::string& factor,
                     const std::string& a = "5") {
    EntryTexts typed;
    // The fill comes first, since it covers every place; age and the first factor then overwrite
    // places 0 and 1. With "40", "7" and "2" the entries read 40, 2, 7, 7 and so on.
    typed.fill(factor);
    typed[0] = age;
    typed[1] = a;
    // std::get throws if the form refused the texts, so callers must pass values that the form
    // accepts.
    return std::get<form::Scored>(form::enterOutcome(typed, sex, ",")).sheet;
}

// The separator after the last copy stays: "5;" three times gives "5;5;5;", and the next field can
// follow directly. Zero times gives an empty string.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The third and fourth fields are the same in every row, so tests tell rows apart by code, day and
// entries.
JournalRow row(const std::string& code, const std::string& day, ScoredEntries entries) {
    return {code, day, "A", "Петрова Е. В.", std::move(entries)};
}

// Each form a journal comes in: the row added after its bytes, in its
// delimiter, encoding, line ends and decimal mark, and read back.
TEST_F(JournalFiles, ARowIsAddedInTheJournalsOwnForm) {
    EntryTexts typed;
    typed.fill("6,5");
    typed[0] = "31";
    // The spaces are expected to go: the added row below holds "5" with none around it.
    typed[1] = " 5 ";
    const ScoredEntries entries =
        std::get<form::Scored>(form::enterOutcome(typed, Sex::Female, ",")).sheet;
    // Continues the row straight after its date. For a woman FM1 stays empty, FW1 takes the first
    // shown score and Psex the verdict, hence two semicolons before the score.
    const std::string results =
        ";;" + entries.scores.shown[0] + ";" + std::string(entries.scores.psychological.verdict);
    // The columns stand in another order than in a new journal, and there are none for the form or
    // the psychologist, so those two values of the row have no place in the expected bytes.
    const std::string header =
        "Шифр;Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4;Дата обследования;FM1;FW1;Psex\n";
    const std::string earlier = "K-0;M;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;01.02.2025;;;";
    const std::string added = "K-1;женский;31;5;" + repeated("6,5;", 15) + "24.12.2026" + results;
    const struct {
        std::string name, before, added;
    } cases[] = {
        {"bom.csv", "\xEF\xBB\xBF" + header + earlier + "\n", added + "\n"},
        // Windows-1251 with CR LF and a comma between fields: its numbers' points.
        {"cp1251.csv",
         "\xD8\xE8\xF4\xF0,sex,age,A,B,C,E,F,G,H,I,L,M,N,O,Q1,Q2,Q3,Q4,\xC4\xE0\xF2\xE0 "
         "\xEE\xE1\xF1\xEB\xE5\xE4\xEE\xE2\xE0\xED\xE8\xFF\r\nK-0,M,30,5.5," +
             repeated("5,", 15) + "2025-02-01\r\n",
         "K-1,\xE6\xE5\xED\xF1\xEA\xE8\xE9,31,5," + repeated("6.5,", 15) + "24.12.2026\r\n"},
        // A last row without its line end gets one before the new row.
        {"unended.csv", header + earlier, "\n" + added + "\n"},
    };
    for (const auto& c : cases) {
        const std::string journal = path(c.name);
        write(journal, c.before);
        EXPECT_EQ(appendToJournal(journal, row("K-1", "24.12.2026", entries)), "") << c.name;
        // Compares the whole file, so a change to any earlier byte fails as surely as a wrong new
        // row.
        EXPECT_EQ(bytesOf(journal), c.before + c.added) << c.name;
        const auto read = readJournal(journal);
        // Must stop the test here: std::get<Journal> below would throw on a refusal. The message
        // is evaluated only on failure, when the variant holds the string.
        ASSERT_TRUE(std::holds_alternative<Journal>(read)) << std::get<std::string>(read);
        const auto& examinations = std::get<Journal>(read).examinations();
        ASSERT_EQ(examinations.size(), 2U) << c.name;
        EXPECT_EQ(examinations[1].code, "K-1");
        EXPECT_EQ(examinations[1].examinedOn, "24.12.2026");
        // The Windows-1251 journal has no result columns, so there the scores can come only from
        // the entries read back.
        EXPECT_EQ(examinations[1].entries.scores.shown, entries.scores.shown) << c.name;
        // The same number whether the journal holds it as "6,5" or "6.5".
        EXPECT_EQ(examinations[1].entries.values.B, 6.5);
    }
}

// No file: a new journal that a Russian spreadsheet opens directly, whose
// results are the scorer's for its row.
TEST_F(JournalFiles, ANewJournalIsCsvWithAByteOrderMarkAndSemicolons) {
    const std::string journal = path("new.csv");
    const ScoredEntries man = person(Sex::Male, "40", "7", "2");
    ASSERT_EQ(appendToJournal(journal, row("2026-017", "24.12.2026", man)), "");
    const std::string bytes = bytesOf(journal);
    ASSERT_TRUE(
        bytes.starts_with("\xEF\xBB\xBF"
                          "Шифр;Дата обследования;Форма;Психолог;Пол;Возраст;A;B;"));
    // Skips the three bytes of the byte order mark. getline splits at the line feed alone, so the
    // carriage return stays at the end of both strings and is checked there.
    std::istringstream lines(bytes.substr(3));
    std::string header, line, rest;
    std::getline(lines, header);
    std::getline(lines, line);
    // A third line would mean more than the header and one row.
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_TRUE(header.ends_with(";FW6;Psex\r"));
    EXPECT_TRUE(line.starts_with("2026-017;24.12.2026;A;Петрова Е. В.;мужской;40;2;7;7;")) << line;
    // The scorer, scoring the journal again, finds the results it holds.
    const std::string rescored = scored(bytes.substr(3));
    // Leaves out the header the scorer wrote, then compares its row with the journal's. The
    // scorer's row has one more field, empty, at the end: the journal's carriage return is cut off
    // and ";\r\n" put in its place.
    EXPECT_EQ(rescored.substr(rescored.find('\n') + 1), line.substr(0, line.size() - 1) + ";\r\n");
}

// A new journal named as a book is that book, read back as the scorer reads
// books, row after row.
TEST_F(JournalFiles, ANewJournalNamedAsABookIsThatBook) {
    for (const std::string name : {"new.xlsx", "new.ods"}) {
        const std::string journal = path(name);
        ASSERT_EQ(appendToJournal(journal, row("B-1", "01.01.2026", person(Sex::Male, "30", "5"))),
                  "");
        // The first append made the book, this one adds to it. The same code on another day is a
        // second row, not a replacement.
        ASSERT_EQ(appendToJournal(journal, row("B-1", "02.02.2026", person(Sex::Male, "31", "7"))),
                  "");
        // A ZIP archive's signature; both kinds of book are ZIP archives.
        EXPECT_TRUE(bytesOf(journal).starts_with("PK")) << name;
        const auto read = readJournal(journal);
        ASSERT_TRUE(std::holds_alternative<Journal>(read)) << std::get<std::string>(read);
        const auto& examinations = std::get<Journal>(read).examinations();
        ASSERT_EQ(examinations.size(), 2U) << name;
        EXPECT_EQ(examinations[1].examinedOn, "02.02.2026");
        EXPECT_EQ(examinations[1].entries.scores.shown, person(Sex::Male, "31", "7").scores.shown);
    }
}

// Journals that cannot take a row: one line, and the journal as it was.
TEST_F(JournalFiles, AJournalThatCannotTakeARowIsLeftAsItWas) {
    const ScoredEntries man = person(Sex::Male, "40", "7");
    const struct {
        std::string name, bytes, message;
    } cases[] = {
        {"unmapped.csv", "name;age\nx;30\n", "нет столбцов: A, B"},
        {"no-code.csv", "sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\n",
         "нет столбца \"Шифр\" для журнала"},
        {"no-date.csv", "Шифр;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\n",
         "нет столбца \"Дата обследования\" для журнала"},
        {"book.xlsx", std::string("PK\x03\x04", 4) + std::string(60, '\0'),
         "архив книги повреждён"},
    };
    for (const auto& c : cases) {
        const std::string journal = path(c.name);
        write(journal, c.bytes);
        const std::string problem = appendToJournal(journal, row("x", "24.12.2026", man));
        EXPECT_NE(problem, "") << c.name;
        EXPECT_NE(problem.find(c.message), std::string::npos) << c.name << ": " << problem;
        EXPECT_EQ(bytesOf(journal), c.bytes) << c.name;
        // Counts the folder's entries: one is the journal itself, so a temporary or lock file left
        // there makes it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
            << "nothing left beside it: " << c.name;
        // Empties the folder for the next case, whose count would otherwise include this journal.
        fs::remove(journal);
    }
}

TEST_F(JournalFiles, AReadOnlyJournalOrFolderIsLeftAsItWas) {
    const std::string journal = path("j.csv");
    ASSERT_EQ(appendToJournal(journal, row("a", "01.01.2026", person(Sex::Male, "30", "5"))), "");
    const std::string before = bytesOf(journal);
    fs::permissions(journal, fs::perms::owner_read);
    // Runs for root too, whom the permission bits do not stop from opening the file for writing,
    // so the refusal cannot rest on a failed open.
    EXPECT_EQ(appendToJournal(journal, row("b", "02.01.2026", person(Sex::Male, "30", "5"))),
              journal + ": журнал только для чтения; строка не добавлена");
    EXPECT_EQ(bytesOf(journal), before);
    if (geteuid() == 0) return;  // root writes in any folder
    // Makes the file writable again, so that the folder is the only obstacle left. The folder
    // keeps its execute bit, without which the journal could not be read back below.
    fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(appendToJournal(journal, row("b", "02.01.2026", person(Sex::Male, "30", "5"))), "");
    EXPECT_EQ(bytesOf(journal), before);
}

// Two appending at once lose nothing, and a journal changed by hand between
// two appends keeps the change.
std::string bytesOf(const std::string& path) {
    // The fixture's function of this name is protected, and appendOnAFullDisk is not a member, so
    // it needs one at namespace scope.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What became of an append to a journal on a full disk.
struct FullDiskAppend {
    std::string problem, before, after, names;
};

// Appends to the journal at name on a small file system of its own (a tmpfs
// mounted over folder in a child process with a mount namespace of its own),
// made by first (one append) and then filled to its last byte. Nothing
// where no mount namespace is to be had.
std::optional<FullDiskAppend> appendOnAFullDisk(const fs::path& folder, const std::string& name,
                                                const JournalRow& first, const JournalRow& next) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    // Taken before unshare: inside a new user namespace the ids read as the overflow id until the
    // maps are written.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        auto put = [&](const std::string& text) {
            // The length goes first, as in "3\nabc", because the fields may hold line feeds and
            // zero bytes and no separator could mark their ends.
            const std::string sized = std::to_string(text.size()) + "\n" + text;
            return write(pipeEnds[1], sized.data(), sized.size()) == ssize_t(sized.size());
        };
        auto map = [](const char* file, const std::string& text) {
            const int fd = open(file, O_WRONLY);
            const bool done =
                fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) close(fd);
            return done;
        };
        const bool root = uid == 0;
        // Root may unshare mounts directly; another user gains that right only through a user
        // namespace made in the same call. The child leaves by _exit throughout, so the test
        // process's exit handlers and copied buffers do not run twice. Status 3 means no file
        // system to be had, 4 a failed first append, 5 an unsent report.
        if (unshare(CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER)) != 0) _exit(3);
        // An unprivileged process may write gid_map only after setgroups is denied, so the order
        // matters. "0 1000 1" makes outside user 1000 user 0 inside, for one id.
        if (!root && !(map("/proc/self/setgroups", "deny") &&
                       map("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                       map("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
            _exit(3);
        // Private propagation comes before the tmpfs, or the mount could spread to the parent's
        // namespace. The mount goes with the child, the namespace's only process.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") != 0)
            _exit(3);
        const std::string journal = (folder / name).string();
        if (!appendToJournal(journal, first).empty()) _exit(4);
        const std::string before = bytesOf(journal);
        {
            const int filler = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'x');
            while (write(filler, block.data(), block.size()) > 0) {
            }
            // Whole blocks stop fitting before the last bytes are gone; single bytes take what
            // remains.
            while (write(filler, "x", 1) > 0) {
            }
            close(filler);
        }
        const std::string problem = appendToJournal(journal, next);
        // A directory is listed in no fixed order; sorting lets the test compare with one exact
        // string.
        std::set<std::string> sorted;
        for (const auto& entry : fs::directory_iterator(folder))
            sorted.insert(entry.path().filename().string());
        std::string names;
        for (const std::string& entry : sorted) names += entry + "\n";
        _exit(put(problem) && put(before) && put(bytesOf(journal)) && put(names) ? 0 : 5);
    }
    // While the parent holds a write end open, read never reports the end and the loop below would
    // hang.
    close(pipeEnds[1]);
    std::string told;
    char buffer[4096];
    // Reads to the end before waiting: a child with more to say than the pipe holds blocks until
    // it is drained, and waitpid first would deadlock.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status;
    FullDiskAppend outcome;
    std::size_t at = 0;
    // The same order as the child's put calls. From "3\nabc0\n" the first field is "abc", at moves
    // to 5, and the next has size 0. A report cut short leaves the remaining fields empty.
    for (std::string* field : {&outcome.problem, &outcome.before, &outcome.after, &outcome.names}) {
        const std::size_t end = told.find('\n', at);
        if (end == std::string::npos) break;
        const std::size_t size = std::stoul(told.substr(at, end - at));
        *field = told.substr(end + 1, size);
        at = end + 1 + size;
    }
    return outcome;
}

// A full disk while appending: one line, the journal as it was, nothing
// left beside it.
TEST_F(JournalFiles, AFullDiskLeavesTheJournalAsItWas) {
    for (const std::string name : {"j.csv", "j.xlsx", "j.ods"}) {
        const std::optional<FullDiskAppend> outcome =
            appendOnAFullDisk(folder_, name, row("a", "01.01.2026", person(Sex::Male, "30", "5")),
                              row("b", "02.01.2026", person(Sex::Female, "31", "6")));
        if (!outcome) GTEST_SKIP() << "no mount namespace to be had for a small file system";
        EXPECT_EQ(outcome->problem.find('\n'), std::string::npos) << outcome->problem;
        EXPECT_TRUE(outcome->problem.starts_with((folder_ / name).string() + ": "))
            << outcome->problem;
        EXPECT_NE(outcome->problem.find("журнал не изменён"), std::string::npos)
            << outcome->problem;
        // Two empty strings would be equal as well, so the comparison below counts only once the
        // journal is known to have held something.
        EXPECT_FALSE(outcome->before.empty()) << name;
        EXPECT_EQ(outcome->after, outcome->before) << name;
        EXPECT_EQ(outcome->names, "filler\n" + name + "\n");
    }
}

TEST_F(JournalFiles, AppendsRacingAndEditsBetweenLoseNoRow) {
    const std::string journal = path("shared.csv");
    ASSERT_EQ(appendToJournal(journal, row("first", "01.01.2026", person(Sex::Male, "30", "5"))),
              "");
    const auto appendMany = [&](const std::string& who) {
        for (int i = 0; i < 40; ++i) {
            const std::string code = who + "-" + std::to_string(i);
            EXPECT_EQ(
                appendToJournal(journal, row(code, "01.02.2026", person(Sex::Female, "30", "6"))),
                "");
        }
    };
    // Both threads share one process, so a lock that only keeps processes apart would not be
    // enough. Which thread's row comes first is left open, and only the total is checked.
    std::thread one(appendMany, "one"), two(appendMany, "two");
    one.join();
    two.join();
    {
        // Written past appendToJournal, as an editor would. The row has no day, form or
        // psychologist, and the final semicolons leave its result fields empty.
        std::ofstream(journal, std::ios::binary | std::ios::app)
            << "by hand;;;;женский;33;" << repeated("5;", 16) << repeated(";", 12) << "\r\n";
    }
    ASSERT_EQ(appendToJournal(journal, row("last", "03.03.2026", person(Sex::Male, "30", "5"))),
              "");
    const auto read = readJournal(journal);
    ASSERT_TRUE(std::holds_alternative<Journal>(read));
    const std::vector<std::string> codes = std::get<Journal>(read).codes();
    // One first row, two times 40 from the threads, one by hand and one last. The threads' rows
    // take places 1 to 80, which puts the hand-written one at 81.
    EXPECT_EQ(codes.size(), 83U);
    EXPECT_EQ(codes.front(), "first");
    EXPECT_EQ(codes[81], "by hand");
    EXPECT_EQ(codes.back(), "last");
}

// A code a spreadsheet would take for a formula is kept as text.
TEST_F(JournalFiles, ACodeThatLooksLikeAFormulaStaysText) {
    const std::string journal = path("f.csv");
    for (const std::string code : {"=1+1", "@x", "-x", "-017", "<b>&amp;"})
        ASSERT_EQ(appendToJournal(journal, row(code, "01.01.2026", person(Sex::Male, "30", "5"))),
                  "");
    const std::string bytes = bytesOf(journal);
    // The line feed ties the match to the start of a row, where the code stands. "-x" gets an
    // apostrophe but "-017", a plain number, does not.
    EXPECT_NE(bytes.find("\n'=1+1;"), std::string::npos);
    EXPECT_NE(bytes.find("\n'@x;"), std::string::npos);
    EXPECT_NE(bytes.find("\n'-x;"), std::string::npos);
    EXPECT_NE(bytes.find("\n-017;"), std::string::npos);
    const auto read = readJournal(journal);
    // Reading takes the apostrophes off again, so the codes equal those given.
    EXPECT_EQ(std::get<Journal>(read).codes(),
              (std::vector<std::string>{"=1+1", "@x", "-x", "-017", "<b>&amp;"}));
}

// A retest: the code's rows of earlier days, oldest first; none where the
// code's history cannot be told.
TEST_F(JournalFiles, EarlierExaminationsOfACodeComeInTheOrderOfTheirDays) {
    const std::string journal = path("history.csv");
    // The days are out of order and in two notations, with another code among them and one day
    // later than the day asked about.
    for (const auto& [code, day, factor] :
         {std::tuple{"K", "01.06.2025", "6"}, std::tuple{"K", "2024-01-15", "4"},
          std::tuple{"other", "01.01.2020", "5"}, std::tuple{"K", "01.01.2027", "8"}})
        ASSERT_EQ(appendToJournal(journal, row(code, day, person(Sex::Female, "30", factor))), "");
    const Journal read = std::get<Journal>(readJournal(journal));
    const ScoredEntries now = person(Sex::Female, "31", "7");
    const Journal::Earlier earlier = read.earlierThan("K", "24.12.2026", now);
    EXPECT_EQ(earlier.problem, "");
    ASSERT_EQ(earlier.examinations.size(), 2U);
    // The day given as 2024-01-15 comes back in the dotted form, and ahead of the row appended
    // before it.
    EXPECT_EQ(earlier.examinations[0].examinedOn, "15.01.2024");
    EXPECT_EQ(earlier.examinations[0].entries.values.B, 4);
    EXPECT_EQ(earlier.examinations[1].examinedOn, "01.06.2025");
    EXPECT_TRUE(read.earlierThan("nobody", "24.12.2026", now).examinations.empty());
    // The journal's rows for this code are a woman's and the new entries a man's: no history is
    // given, only the problem.
    const Journal::Earlier mixed =
        read.earlierThan("K", "24.12.2026", person(Sex::Male, "31", "7"));
    EXPECT_TRUE(mixed.examinations.empty());
    EXPECT_EQ(mixed.problem, "строки обоих полов");
}

}  // namespace
}  // namespace quorvel::batch
