#pragma once

// A table's blocks handed from the run to another copy of the program that
// scores them (the page's workers, each a module of its own) and back: the
// form they are scored for, a block, a scored block, each as plain bytes.
// Result sheets do not go across: a run that makes them scores its own blocks.

#include <optional>
#include <string>
#include <string_view>

#include "block_scorer.h"

namespace quorvel::batch {

std::string formBytes(const BlockForm& form);
std::optional<BlockForm> formFromBytes(std::string_view bytes);

std::string blockBytes(const Block& block);
std::optional<Block> blockFromBytes(std::string_view bytes);

std::string scoredBytes(const ScoredBlock& scored);
std::optional<ScoredBlock> scoredFromBytes(std::string_view bytes);

}  // namespace quorvel::batch
