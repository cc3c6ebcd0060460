// For a build without threads (the WebAssembly module): the caller does
// the work where it reads it, one piece after another.

#include "job_pool.h"

namespace quorvel::batch {

std::unique_ptr<JobPool> startJobPool(unsigned) {
    return nullptr;
}

std::unique_ptr<JobPool> startJobLane() {
    return nullptr;
}

unsigned availableProcessors() {
    return 1;
}

}  // namespace quorvel::batch
