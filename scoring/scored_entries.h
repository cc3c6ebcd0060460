#pragma once

// One scored person as the front ends keep it: what was typed and what it gave.

#include "entry_checks.h"
#include "person_scores.h"

namespace quorvel {

// The entries as they were typed, the numbers the checks made of them, and
// what those numbers gave (all a result sheet shows of the person).
struct ScoredEntries {
    EntryTexts typed;
    FactorScores values;
    PersonScores scores;
};

}  // namespace quorvel
