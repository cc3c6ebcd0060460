#pragma once

// How a book's run shares its jobs among the threads that score it.

#include <algorithm>

namespace quorvel::batch {

// The reading thread is one job. With a second the parts are inflated on a
// thread of their own; with a third the sheet is edited on another; the
// rest measure the sheet's rows and then parse its pieces (one pass, then
// the other, on the same share), write its edited rows and deflate it, in
// threads of each (a share too small for two goes to the next).
struct BookJobs {
    bool inflating = false, editingLane = false;
    unsigned parsing = 0, writing = 0, deflating = 0;
};

inline BookJobs bookJobs(unsigned jobs) {
    BookJobs shares{jobs > 1, jobs > 2};
    unsigned left = jobs > 3 ? jobs - 3 : 0;
    const auto share = [&left](unsigned wanted) {
        const unsigned given = wanted >= 2 ? wanted : 0;
        left -= given;
        return given;
    };
    shares.parsing = share(left / 2);
    shares.writing = share(left / 2);
    shares.deflating = share(std::min(left, 4U));
    return shares;
}

}  // namespace quorvel::batch
