// The same table gives the same bytes, messages and exit status whatever
// the number of jobs and however small the blocks, so that record
// boundaries, quoted line breaks, CR LF pairs and error rows fall on the
// edges of blocks; and the same where its blocks go as bytes to a scorer
// made elsewhere from the run's form and come back, as in the page.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "block_transfer.h"
#include "breaking_source.h"
#include "score_table.h"
#include "table_fixtures.h"
#include "table_run.h"

namespace quorvel::batch {
namespace {

// Scores the same table in several ways and requires equal results. One path calls scoreTable with
// varied jobs and block sizes; the other drives a TableRun by hand, from start through nextBlock
// and take to finish, passing the form, blocks and scorings through bytes. Both reduce to an
// Outcome, so a single comparison covers status, output and messages. Sheets, figures and refusals
// reach separate sinks, which are compared on their own. The tables listed near the end feed the
// parameterized tests, while two plain tests cover damaged bytes and failing reads.
struct Outcome {
    int status;
    std::string out;
    std::string err;
    friend bool operator==(const Outcome&, const Outcome&) = default;
    // GoogleTest prints both outcomes through this when a comparison fails.
    friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
        return out << "status " << outcome.status << ", errors " << outcome.err << ", output\n"
                   << outcome.out;
    }
};

Outcome run(const std::string& table, const ScoreOptions& options) {
    Outcome result;
    StringErrors err;
    // The table's name can appear in messages, so it has to match the one in runElsewhere or equal
    // runs would compare as different.
    result.status = scoreTable(table, result.out, err, "t.csv", options);
    result.err = err.str();
    return result;
}

// The table depends on nothing but rows, so each call with the same count gives the same bytes.
// Fields are split by ';', which leaves the comma free as the decimal mark: in row 0 the first
// score is "1,5" and the second "2".
std::string mixedTable(std::size_t rows) {
    std::string table = "id;sex;age" + testing::factorHeader(';') + ";note\r\n";
    for (std::size_t i = 0; i < rows; ++i) {
        table += std::to_string(i) + (i % 2 ? ";M;" : ";ж;") + std::to_string(16 + i % 40);
        for (int f = 0; f < 16; ++f)
            table += ";" + std::to_string(1 + (i + f) % 10) + (f % 3 ? "" : ",5");
        // The quoted note is tested first, so row 77, a multiple of both 7 and 11, gets it and is
        // not too wide. Row 11 has 3 + 16 + 2 = 21 fields against the header's 20.
        if (i % 7 == 0)
            table += ";\"two\r\nlines; \"\"quoted\"\"\"";
        else if (i % 11 == 0)
            table += ";x;surplus";  // refused: too wide
        else
            table += ";";
        // Row 5 ends in LF, row 13 in a lone CR, row 1 in CR LF; row 65 takes LF, as 5 is tested
        // before 13. Row 221 ends in CR and is a multiple of 17, so its CR joins the LF added next
        // into one pair, and a single empty line follows instead of two.
        table += i % 5 == 0 ? "\n" : i % 13 == 0 ? "\r" : "\r\n";
        if (i % 17 == 0) table += "\n\r\n";  // empty lines
    }
    return table;
}

// The scored rows' ages, in the order their sheets come.
class SheetOrder : public SheetSink {
   public:
    void add(const ScoredEntries& subject, std::string, std::string) override {
        ages.push_back(subject.typed[0]);
    }
    // Ages show the order because in mixedTable they rise by one from row to row, from 16 to 55,
    // before starting again; two neighbouring sheets swapped would show up.
    std::vector<std::string> ages;
};

// The report's figures and rows as a run hands them on.
class ReportCollector : public FiguresSink, public RowReport {
   public:
    void add(const RowFigures& row) override { figures.add(row); }
    void join(const TableFigures& later) override { figures.join(later); }
    // Adds to what is already there, so a run may report in several parts. Refusals keep their
    // order of arrival, and parts handed on out of order would make the lists differ.
    void rows(std::size_t scored,
              const std::vector<std::pair<std::size_t, std::string>>& refused) override {
        rowsScored += scored;
        refusals.insert(refusals.end(), refused.begin(), refused.end());
    }
    // Every figure, exactly (a double as its bits).
    std::string figureText() const {
        std::ostringstream text;
        // The default format rounds to six significant digits and would hide a small difference,
        // such as one from adding in another order. Here 0.1 is written as 0x1.999999999999ap-4.
        text << std::hexfloat;
        const auto describe = [&text](const GroupFigures& group) {
            for (const GroupFigures::OfSex& sex : group.sexes()) {
                text << sex.moments.count() << ' ' << sex.youngest << ' ' << sex.oldest << ' '
                     << sex.maleVerdicts << ':';
                for (std::size_t i = 0; i < RowFigures::averaged; ++i)
                    text << ' ' << sex.moments.mean(i) << ' ' << sex.moments.sd(i);
                for (std::size_t i = 0; i < 6; ++i)
                    for (const auto& [score, count] : sex.counts(i))
                        text << ' ' << score << 'x' << count;
                text << '\n';
            }
        };
        describe(figures.whole());
        for (const auto& [name, group] : figures.groups()) {
            text << name << '\n';
            describe(group);
        }
        text << figures.pastLimit() << '\n';
        return text.str();
    }
    TableFigures figures{true};
    std::size_t rowsScored = 0;
    std::vector<std::pair<std::size_t, std::string>> refusals;
};

// The run's blocks handed across as bytes to a scorer made from its form's
// bytes, and their scoring handed back the same way.
Outcome runElsewhere(const std::string& table, const ScoreOptions& options) {
    Outcome result;
    StringSource source(table);
    StringSink sink;
    StringErrors err;
    const std::string name = "t.csv";
    TableRun run(source, sink, err, name, options);
    // A value here is the exit status of a run that ended before any block; no scorer is made
    // then, and finish is not called.
    std::optional<int> ended = run.start();
    if (!ended) {
        // The scorer is built from the decoded copy, so a setting lost on the way through bytes
        // shows up as a different result.
        const std::optional<BlockForm> form = formFromBytes(formBytes(run.formed().form()));
        const std::unique_ptr<FormedScorer> scorer = form ? FormedScorer::make(*form) : nullptr;
        // ADD_FAILURE records the failure and goes on. The ASSERT macros return without a value,
        // so they cannot be used in a function that returns an Outcome.
        if (!scorer) ADD_FAILURE() << "the form did not come back";
        while (scorer && !ended) {
            const std::optional<Block> block = run.nextBlock();
            if (!block) break;
            const std::optional<Block> across = blockFromBytes(blockBytes(*block));
            std::optional<ScoredBlock> scored =
                scoredFromBytes(scoredBytes(scorer->scorer().score(*across)));
            if (!scored) {
                ADD_FAILURE() << "a scored block did not come back";
                break;
            }
            // Blocks go back one at a time in the order they were handed out. A status returned
            // here ends the loop, and no further block is asked for.
            ended = run.take(*scored);
        }
    }
    // finish supplies the status only if neither start nor take has already given one.
    result.status = ended ? *ended : run.finish();
    result.out = sink.bytes();
    result.err = err.str();
    return result;
}

// The first string names the test and the second is the table.
class JobsTest : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(JobsTest, OutputDoesNotDependOnJobsOrBlocks) {
    const std::string& table = GetParam().second;
    const Outcome expected = run(table, {});
    // Nor on the plain-row shortcut: every row the general way gives the same.
    EXPECT_EQ(run(table, {.plainRowShortcut = false}), expected);
    for (const unsigned jobs : {1u, 2u, 4u, 7u}) {
        // The smallest sizes are shorter than a data row, so block edges meet records everywhere,
        // while 4096 bytes hold many rows. With four job counts that makes 16 runs for each table.
        for (const std::size_t block :
             {std::size_t(1), std::size_t(3), std::size_t(64), std::size_t(4096)}) {
            EXPECT_EQ(run(table, {.jobs = jobs, .blockSize = block}), expected)
                << jobs << " jobs, blocks of " << block;
        }
    }
}

TEST_P(JobsTest, SheetsComeInTableOrderFromBlocksCutAtTheirMost) {
    // With sheets the blocks are cut at their size where a record ends
    // within it, and past it where none does.
    const std::string& table = GetParam().second;
    SheetOrder inOrder;
    const Outcome expected = run(table, {.sheets = &inOrder});
    for (const unsigned jobs : {1u, 4u}) {
        for (const std::size_t block : {std::size_t(1), std::size_t(64), std::size_t(4096)}) {
            // Ages pile up in the sink, so each run needs a fresh one. With four jobs a later
            // block may be scored before an earlier one, yet its sheets must still come after.
            SheetOrder sheets;
            EXPECT_EQ(run(table, {.jobs = jobs, .blockSize = block, .sheets = &sheets}), expected)
                << jobs << " jobs, blocks of " << block;
            EXPECT_EQ(sheets.ages, inOrder.ages) << jobs << " jobs, blocks of " << block;
        }
    }
}

TEST_P(JobsTest, BlocksScoredElsewhereGiveTheSameOutputAndReport) {
    const std::string& table = GetParam().second;
    ReportCollector report;
    const Outcome expected =
        run(table, {.figures = &report, .groupColumn = "sex", .report = &report});
    for (const std::size_t block : {std::size_t(1), std::size_t(64), std::size_t(4096)}) {
        for (const bool raw : {false, true}) {
            ReportCollector here, there;
            const ScoreOptions options{.raw = raw,
                                       .blockSize = block,
                                       .figures = &here,
                                       .groupColumn = "sex",
                                       .report = &here};
            // The copy keeps the other settings and swaps just the two sinks, so any difference
            // comes from the trip through bytes.
            ScoreOptions elsewhere = options;
            elsewhere.figures = &there;
            elsewhere.report = &there;
            const Outcome scoredHere = run(table, options);
            // The expected outcome was made without setting raw, so it is compared only with runs
            // where raw is off. Raw runs are still compared with each other below.
            if (!raw) {
                EXPECT_EQ(scoredHere, expected);
            }
            EXPECT_EQ(runElsewhere(table, elsewhere), scoredHere) << "blocks of " << block;
            EXPECT_EQ(there.figureText(), here.figureText()) << "blocks of " << block;
            EXPECT_EQ(there.rowsScored, here.rowsScored);
            EXPECT_EQ(there.refusals, here.refusals);
        }
    }
}

// Bytes cut short or run on are refused, never read past.
TEST(Jobs, BlocksHandedAcrossRefuseBytesCutShortOrRunOn) {
    // Forty rows include row 11, which is too wide and so refused. Keep the table small: each
    // shorter length is read from its start, so the work grows with the square of the size.
    const std::string table = mixedTable(40);
    StringSource source(table);
    StringSink sink;
    StringErrors err;
    ReportCollector report;
    const std::string name = "t.csv";
    const ScoreOptions options{.figures = &report, .groupColumn = "sex", .report = &report};
    TableRun run(source, sink, err, name, options);
    ASSERT_FALSE(run.start());
    const std::string form = formBytes(run.formed().form());
    const std::optional<Block> block = run.nextBlock();
    ASSERT_TRUE(block);
    const ScoredBlock scored = run.formed().scorer().score(*block);
    // Without a refusal in the block, the cuts below would not pass through the bytes of one.
    ASSERT_FALSE(scored.refusals.empty());
    const std::string bytes[] = {form, blockBytes(*block), scoredBytes(scored)};
    for (std::size_t kind = 0; kind < 3; ++kind) {
        // Picks the reader that belongs to the bytes at the same index: form, block, scored block.
        const auto comesBack = [kind](std::string_view given) {
            return kind == 0   ? formFromBytes(given).has_value()
                   : kind == 1 ? blockFromBytes(given).has_value()
                               : scoredFromBytes(given).has_value();
        };
        // The whole bytes must be accepted first; otherwise a reader that refused everything would
        // pass the checks below.
        EXPECT_TRUE(comesBack(bytes[kind])) << kind;
        // Tries each shorter length, from zero bytes to one short of the whole.
        for (std::size_t cut = 0; cut < bytes[kind].size(); ++cut)
            EXPECT_FALSE(comesBack(std::string_view(bytes[kind]).substr(0, cut)))
                << kind << ' ' << cut;
        // Adding a char makes the string one byte longer, so a reader must also check that nothing
        // is left over.
        EXPECT_FALSE(comesBack(bytes[kind] + '\0')) << kind;
    }
}

const std::string header = testing::requiredHeader(',');
const std::string good = "M,30,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5\n";

// Good rows after the malformed one show that no job writes rows from beyond the stop. A CR as the
// very last byte could be half of a CR LF pair until the input ends. In the last table, row 9
// loses ";5" through substr(2) and so has one score too few, and row 15 has no line end.
INSTANTIATE_TEST_SUITE_P(
    Tables, JobsTest,
    ::testing::Values(
        std::pair{"Mixed", mixedTable(300)},
        std::pair{"MalformedInTheMiddle", header + good + good + "M,\"30\"x,5\n" + good},
        std::pair{"UnclosedQuoteAtTheEnd", header + good + good + "M,\"30,5\n" + good},
        std::pair{"QuotedHeaderLineBreak",
                  "sex,\"a\nge\",age,A,B,C,E,F,G,H,I,L,M,N,O,Q1,Q2,Q3,Q4\n"
                  "M,x,30,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5\n"},
        std::pair{"CarriageReturnAtTheEnd",
                  header + good + "F,30,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5\r"},
        std::pair{"NoRows", header}, std::pair{"MissingColumn", "sex,age\n" + good},
        // Rows that all but take the shortcut: out of range, blanks and a
        // no-break space around numbers, a sex to fold, too few or many
        // fields, a bare quote, a lone CR, decimals, a last line left open.
        std::pair{"NearlyPlainRows", "id;sex;age" + testing::factorHeader(';') + "\n" + "1;M;30" +
                                         testing::sameFactors(';', "5") + "\n" + "2;M;15" +
                                         testing::sameFactors(';', "5") + "\n" + "3;F;50,5" +
                                         testing::sameFactors(';', "5") + "\r\n" + "4;F;30" +
                                         testing::sameFactors(';', "10,01") + "\n" + "5;F; 30" +
                                         testing::sameFactors(';', "5") + "\n" + "6;F;30\xC2\xA0" +
                                         testing::sameFactors(';', "5") + "\n" + "7;Муж;30" +
                                         testing::sameFactors(';', "5.5") + "\n" + "8;M;30" +
                                         testing::sameFactors(';', "5") + ";extra\n" + "9;M;30" +
                                         testing::sameFactors(';', "5").substr(2) + "\n" +
                                         "1\"0;M;30" + testing::sameFactors(';', "5") + "\r" +
                                         "11;ж;16" + testing::sameFactors(';', "1") + "\n" +
                                         "12;F;49,9" + testing::sameFactors(';', "9,99") + "\n" +
                                         "13;m;30" + testing::sameFactors(';', "5") + "\n" +
                                         "14;M;30" + testing::sameFactors(';', "0005,50") + "\n" +
                                         "15;F;30" + testing::sameFactors(';', "5")}),
    [](const auto& info) { return info.param.first; });

// A read that fails part-way: the same rows before it, the same line.
TEST(Jobs, ReadFailureGivesTheSameRowsAndLine) {
    const std::string table = mixedTable(200);
    // The reads fail before the first byte, inside the header (its 19 columns take more than 30
    // bytes), and twice among the rows.
    for (const std::size_t failAfter :
         {std::size_t(0), std::size_t(30), std::size_t(5000), table.size() / 2}) {
        std::string expectedErr;
        std::string expectedOut;
        for (const unsigned jobs : {1u, 3u}) {
            for (const std::size_t block : {std::size_t(7), std::size_t(1000)}) {
                // At most 100 bytes come per read, so one read spans many 7-byte blocks, while a
                // 1000-byte block needs several reads.
                testing::BreakingSource source(table, failAfter, 100);
                StringSink sink;
                StringErrors err;
                EXPECT_EQ(scoreTable(source, sink, err, "-", {.jobs = jobs, .blockSize = block}),
                          exitFormatError);
                // The first combination, one job with 7-byte blocks, sets the reference for the
                // other three. An empty expectedErr means it is not set yet, which relies on a
                // failed run leaving a message.
                if (expectedErr.empty()) {
                    expectedErr = err.str();
                    expectedOut = sink.bytes();
                }
                EXPECT_EQ(err.str(), expectedErr) << failAfter << ' ' << jobs << ' ' << block;
                EXPECT_EQ(sink.bytes(), expectedOut) << failAfter << ' ' << jobs << ' ' << block;
            }
        }
    }
}

}  // namespace
}  // namespace quorvel::batch
