// For a build without threads (the WebAssembly module): the blocks are
// scored where they are read, one after another.

#include "block_pool.h"
#include "score_table.h"

namespace quorvel::batch {

std::unique_ptr<BlockPool> startBlockPool(const BlockScorer&, unsigned) {
    return nullptr;
}

unsigned availableProcessors() {
    return 1;
}

}  // namespace quorvel::batch
