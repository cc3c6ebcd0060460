#pragma once

// Where the part that holds a sheet may be cut, to be parsed a piece at a
// time on several threads.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::batch {

// A place in the part before a tag, outside every row, where a parser may
// begin afresh once it is given the start tags of the elements open there
// (their namespaces with them), and end where it is given their end tags.
struct PartCut {
    std::uint64_t offset = 0;       // of the tag's '<'
    std::vector<std::string> open;  // the open elements' start tags, outermost first
};

// The cuts are made about this far apart: far enough that a piece's
// parsing costs far more than handing it to a thread, near enough that a
// few pieces on each job stay a few megabytes.
inline constexpr std::uint64_t partCutEvery = std::uint64_t(512) << 10;
// A part whose tags leave a longer stretch without a cut (a row longer than
// this, or tags too deep to carry) is parsed whole, lest a piece hold it all.
inline constexpr std::uint64_t longestPiece = std::uint64_t(8) << 20;
// Nor is a place cut where the open elements' tags take more than this.
inline constexpr std::size_t longestOpenTags = std::size_t(64) << 10;

}  // namespace quorvel::batch
