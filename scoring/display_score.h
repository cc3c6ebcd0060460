#pragma once

#include <cstddef>
#include <string>

namespace quorvel {

// The whole number shown for a raw scale value. The value is taken as its
// nearest 15-significant-digit decimal, rounded to one decimal place with
// halves away from zero, and the largest whole number not above that is
// written as plain digits: 4.95 shows 5, 4.94 shows 4, and the double just
// below 1.95 still shows 2. Scores are not clamped. An infinity or a NaN
// shows as an empty text.
std::string displayScore(double raw);

// The same text appended to out.
void appendDisplayScore(std::string& out, double raw);

// The most characters the text can take: a sign and the 309 digits of the
// largest double.
inline constexpr std::size_t displayScoreRoom = 1 + 309;

// The same text written at out, which has room for displayScoreRoom
// characters; returns the end of what it wrote.
char* writeDisplayScore(char* out, double raw);

}  // namespace quorvel
