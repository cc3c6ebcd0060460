/*
 * Picks the table and formulas that match the given sex, adds the index that ignores it, then
 * turns each raw value into text at the same position.
 */
#include "person_scores.h"

#include "display_score.h"

namespace quorvel {

PersonValues personValues(Sex sex, const FactorScores& scores) {
    const bool male = sex == Sex::Male;
    return {sex, male ? &menScales : &womenScales, male ? menScores(scores) : womenScores(scores),
            psychologicalSex(scores)};
}

PersonScores scorePerson(Sex sex, const FactorScores& scores) {
    PersonScores person{personValues(sex, scores), {}};
    for (std::size_t i = 0; i < person.raw.size(); ++i)
        person.shown[i] = displayScore(person.raw[i]);
    return person;
}

}  // namespace quorvel
