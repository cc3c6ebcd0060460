#pragma once

// A TrueType face cut down to the glyphs a document shows, for embedding.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::sheet {

// The tables an embedded face is made of (and its metrics read from),
// sorted by tag as a face's table directory is.
inline constexpr std::array<std::string_view, 10> embeddedTables = {
    "OS/2", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};

// A face's tables, as its file holds them, looked up by tag ("glyf", say);
// empty for one it lacks.
using FontTables = std::function<std::string(std::string_view tag)>;

// What a document needs of a face: its design units and the glyphs' widths.
struct FaceMetrics {
    int unitsPerEm = 0;
    int ascent = 0, descent = 0;  // from the horizontal header
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::vector<std::uint16_t> advances;  // by glyph
};

// The metrics, or none (unitsPerEm 0) when the tables do not read.
FaceMetrics faceMetrics(const FontTables& tables);

// The face with the outlines of every glyph but those used (and the glyphs
// they are made of, and glyph 0) emptied: every glyph keeps its number, so
// a document names glyphs as the whole face does. Only the tables a
// renderer of an embedded face reads are kept. Empty when the tables do
// not read.
std::string trueTypeSubset(const FontTables& tables, const std::vector<bool>& used);

}  // namespace quorvel::sheet
