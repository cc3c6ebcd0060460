#pragma once

#include <string>

#include "factor_scores.h"

namespace quorvel::batch::testing {

// The sixteen factor columns' names, each after a delimiter: ";A;B;...;Q4".
inline std::string factorHeader(char delimiter) {
    std::string names;
    for (std::size_t box = 1; box < entryBoxCount; ++box) {
        names += delimiter;
        names += entryBoxNames[box];
    }
    return names;
}

// A header line of the required columns, "sex;age;A;...;Q4\n".
inline std::string requiredHeader(char delimiter) {
    return "sex" + std::string(1, delimiter) + "age" + factorHeader(delimiter) + "\n";
}

// The same factor value sixteen times, each after a delimiter: ";5;5;...;5".
inline std::string sameFactors(char delimiter, const std::string& value) {
    std::string row;
    for (std::size_t box = 1; box < entryBoxCount; ++box) row += delimiter + value;
    return row;
}

}  // namespace quorvel::batch::testing
