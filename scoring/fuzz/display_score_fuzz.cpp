// Any finite double through the shown score, compared with the slow reading
// of the exact decimal expansion of the double.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../tests/display_reference.h"
#include "display_score.h"
#include "fuzz_check.h"

namespace {

void check(double raw) {
    const std::string shown = quorvel::displayScore(raw);
    if (!std::isfinite(raw)) {
        FUZZ_CHECK(shown.empty());
        return;
    }
    FUZZ_CHECK(!shown.empty());
    const std::size_t digitsFrom = shown[0] == '-' ? 1 : 0;
    FUZZ_CHECK(shown.find_first_not_of("0123456789", digitsFrom) == std::string::npos);
    FUZZ_CHECK(digitsFrom == 0 || raw < 0);
    FUZZ_CHECK(shown.size() == 1 || shown[digitsFrom] != '0');
    FUZZ_CHECK(shown == quorvel::reference::displayScore(raw));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    check(raw);
    // The same bits folded into the range where scale values lie.
    if (std::isfinite(raw)) check(std::fmod(raw, 16.0));
    // And a value within a few parts in 1e13 of a half-tenth, where the
    // decimal reading decides the side.
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    const double half = (double(bits % 2000000) + 0.5) / 10;
    const double nudge = double(std::int64_t(bits >> 40) - (1 << 23)) * 1e-20;
    check(half * (1 + nudge));
    check(-half);
    return 0;
}
