#include "person_scores.h"

#include "display_score.h"

namespace quorvel {

PersonScores scorePerson(Sex sex, const FactorScores& scores) {
    const bool male = sex == Sex::Male;
    PersonScores person{sex,
                        male ? &menScales : &womenScales,
                        male ? menScores(scores) : womenScores(scores),
                        {},
                        psychologicalSex(scores)};
    for (std::size_t i = 0; i < person.raw.size(); ++i)
        person.shown[i] = displayScore(person.raw[i]);
    return person;
}

}  // namespace quorvel
