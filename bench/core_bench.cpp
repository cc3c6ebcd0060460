// The core work of one "Ввод", against the floor of only converting the
// seventeen entry texts, and the shown score alone.

#include <benchmark/benchmark.h>

#include "commands.h"
#include "display_score.h"
#include "entry_checks.h"
#include "number_text.h"
#include "profile_scales.h"
#include "psychological_sex.h"

namespace {

using namespace quorvel;

EntryTexts sampleEntries() {
    return {"25", "7", "3", "6", "8", "4", "9", "2", "5", "10", "1", "6", "3", "7", "2", "8", "4"};
}

// The floor: the seventeen texts read as numbers, nothing else.
void BM_ConvertSeventeenNumbers(benchmark::State& state) {
    const EntryTexts texts = sampleEntries();
    for (auto _ : state) {
        for (const std::string& text : texts) benchmark::DoNotOptimize(parseDecimal(text, ","));
    }
}
BENCHMARK(BM_ConvertSeventeenNumbers);

// Checks, the six scales of each sex, their twelve shown scores and the verdict.
void BM_EnterCoreWork(benchmark::State& state) {
    const EntryTexts texts = sampleEntries();
    for (auto _ : state) {
        const EntryCheckResult checked = checkEntries(texts, ",");
        const FactorScores& scores = std::get<FactorScores>(checked);
        for (const ScaleValues& values : {menScores(scores), womenScores(scores)}) {
            for (const double value : values) benchmark::DoNotOptimize(displayScore(value));
        }
        benchmark::DoNotOptimize(psychologicalSex(scores));
    }
}
BENCHMARK(BM_EnterCoreWork);

// One "Ввод" as the window and the page ask for it: the outcome for the
// entry texts and one sex, result texts included. The page's figure is
// measured against this one.
void BM_EnterOutcome(benchmark::State& state) {
    const EntryTexts texts = sampleEntries();
    for (auto _ : state) benchmark::DoNotOptimize(form::enterOutcome(texts, Sex::Female, ","));
}
BENCHMARK(BM_EnterOutcome);

void BM_DisplayScore(benchmark::State& state) {
    double raw = 4.9655172413793105;
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw);
        benchmark::DoNotOptimize(displayScore(raw));
    }
}
BENCHMARK(BM_DisplayScore);

}  // namespace

BENCHMARK_MAIN();
