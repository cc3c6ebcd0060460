/*
 * Cuts a face down to the glyphs in use and reads its metrics, both from tables fetched by tag.
 * The small readers at the top take big-endian fields, and their writing counterparts build the
 * new tables and the directory. For a subset, the used glyphs are first widened to take in the
 * parts of composites, then the outlines and their offsets are rebuilt, and last the tables are
 * joined behind a directory. The checksums depend on that order, since the one for the whole face
 * can be taken only when all its other bytes are in place.
 */
#include "true_type_subset.h"

#include <algorithm>

namespace quorvel::sheet {
namespace {

// Big-endian fields, zero past a table's end, so that a short table reads
// as a face that does not read rather than past its bytes.
std::uint32_t field(std::string_view table, std::size_t at, int bytes) {
    if (at + std::size_t(bytes) > table.size()) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | std::uint8_t(table[at + std::size_t(i)]);
    return value;
}
std::uint16_t u16(std::string_view table, std::size_t at) {
    return static_cast<std::uint16_t>(field(table, at, 2));
}
int s16(std::string_view table, std::size_t at) {
    // The cast gives the sign back: 0xFFFF reads as -1, the form in which a composite's contour
    // count appears.
    return static_cast<std::int16_t>(u16(table, at));
}
std::uint32_t u32(std::string_view table, std::size_t at) {
    return field(table, at, 4);
}

void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char(value >> (8 * i) & 0xFF);
}
void set32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = char(value >> (8 * (3 - i)) & 0xFF);
}

// The sum of a table's big-endian words, its last padded with zeros.
std::uint32_t checksum(std::string_view bytes) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t word = 0;
        // Runs past the end on the last word to pad it: bytes 01 02 03 in a final word count as
        // 0x01020300.
        for (std::size_t i = at; i < at + 4; ++i)
            word = word << 8 | (i < bytes.size() ? std::uint8_t(bytes[i]) : 0u);
        sum += word;
    }
    return sum;
}

// Where each glyph's outline lies in the glyph table: numGlyphs + 1 offsets.
std::vector<std::uint32_t> glyphOffsets(std::string_view loca, bool longOffsets, int glyphs) {
    // Short offsets are stored halved, so a stored 0x0100 means byte 512. The extra entry ends the
    // last glyph, which lets every glyph g be read as the span from entry g to entry g + 1.
    std::vector<std::uint32_t> offsets(std::size_t(glyphs) + 1);
    for (std::size_t g = 0; g < offsets.size(); ++g)
        offsets[g] = longOffsets ? u32(loca, 4 * g) : std::uint32_t(u16(loca, 2 * g)) * 2;
    return offsets;
}

// The glyphs a composite glyph is made of.
void addComponents(std::string_view outline, std::vector<std::uint16_t>& found) {
    // The contour count is negative only for a composite. An empty outline reads as 0 here and so
    // leaves at once too.
    if (s16(outline, 0) >= 0) return;  // a simple glyph
    constexpr std::uint16_t wordArguments = 0x1, scale = 0x8, moreComponents = 0x20, xyScale = 0x40,
                            twoByTwo = 0x80;
    // Skips the contour count and the four bounds, two bytes each, to the first component.
    std::size_t at = 10;
    // The flag is preset only to enter the loop; from then on each component says whether another
    // follows. Its record is of varying length: 4 bytes of flags and glyph number, then 2 or 4 of
    // arguments, then up to 8 of transform. Two word arguments and one scale, for instance, make 4
    // + 4 + 2 = 10 bytes.
    for (std::uint16_t flags = moreComponents; flags & moreComponents;) {
        if (at + 4 > outline.size()) return;
        flags = u16(outline, at);
        found.push_back(u16(outline, at + 2));
        at += 4 + ((flags & wordArguments) ? 4 : 2);
        at += (flags & scale) ? 2 : (flags & xyScale) ? 4 : (flags & twoByTwo) ? 8 : 0;
    }
}

}  // namespace

FaceMetrics faceMetrics(const FontTables& tables) {
    const std::string head = tables("head"), hhea = tables("hhea"), hmtx = tables("hmtx"),
                      maxp = tables("maxp");
    FaceMetrics metrics;
    const int glyphs = u16(maxp, 4);
    const std::size_t longMetrics = u16(hhea, 34);
    // The sizes checked here cover the reads below: a non-zero count at 34 already shows that hhea
    // reaches past its ascent and descent. With 3 long metrics, glyph 5 takes the advance at byte
    // 4 * 2 = 8.
    if (head.size() < 54 || glyphs == 0 || longMetrics == 0 || hmtx.size() < 4 * longMetrics)
        return metrics;
    metrics.unitsPerEm = u16(head, 18);
    metrics.xMin = s16(head, 36);
    metrics.yMin = s16(head, 38);
    metrics.xMax = s16(head, 40);
    metrics.yMax = s16(head, 42);
    metrics.ascent = s16(hhea, 4);
    metrics.descent = s16(hhea, 6);
    // Glyphs past the long metrics share the last advance.
    metrics.advances.resize(std::size_t(glyphs));
    for (std::size_t g = 0; g < metrics.advances.size(); ++g)
        metrics.advances[g] = u16(hmtx, 4 * std::min(g, longMetrics - 1));
    return metrics;
}

std::string trueTypeSubset(const FontTables& tables, const std::vector<bool>& used) {
    std::string head = tables("head");
    const std::string maxp = tables("maxp"), loca = tables("loca"), glyf = tables("glyf");
    const int glyphs = u16(maxp, 4);
    if (head.size() < 54 || glyphs == 0 || loca.empty() || glyf.empty()) return {};
    // The field at 50 of head tells the two offset formats apart: 1 for long ones.
    const std::vector<std::uint32_t> offsets = glyphOffsets(loca, s16(head, 50) == 1, glyphs);
    const auto outline = [&](std::size_t g) {
        // Both ends are held within the glyph table and in order, so offsets that run backwards or
        // past the end give an empty or shortened outline, not a bad span.
        const std::uint32_t from = std::min<std::uint32_t>(offsets[g], std::uint32_t(glyf.size()));
        const std::uint32_t to =
            std::clamp<std::uint32_t>(offsets[g + 1], from, std::uint32_t(glyf.size()));
        return std::string_view(glyf).substr(from, to - from);
    };

    // The glyphs kept: those used, glyph 0 (shown for what a face lacks),
    // and every glyph a kept composite is made of.
    std::vector<bool> kept(std::size_t(glyphs), false);
    std::vector<std::uint16_t> waiting{0};
    for (std::size_t g = 0; g < used.size() && g < kept.size(); ++g)
        if (used[g]) waiting.push_back(std::uint16_t(g));
    while (!waiting.empty()) {
        const std::uint16_t g = waiting.back();
        waiting.pop_back();
        // The check on kept glyphs also ends the walk when composites name each other in a circle.
        // Numbers beyond the face are dropped.
        if (g >= kept.size() || kept[g]) continue;
        kept[g] = true;
        addComponents(outline(g), waiting);
    }

    std::string newGlyf, newLoca;
    for (std::size_t g = 0; g < kept.size(); ++g) {
        // The offset is noted for dropped glyphs too. With nothing added after it, the next entry
        // is equal, which marks an empty outline and leaves the later glyph numbers unchanged.
        put(newLoca, std::uint32_t(newGlyf.size()), 4);
        if (!kept[g]) continue;
        newGlyf += outline(g);
        newGlyf.resize((newGlyf.size() + 3) / 4 * 4, '\0');
    }
    put(newLoca, std::uint32_t(newGlyf.size()), 4);
    // Has to be zero before any sum is taken, as both the table's own checksum and the whole
    // face's count this field as zero.
    set32(head, 8, 0);  // the whole file's checksum, set at the end
    head[50] = 0;
    head[51] = 1;  // long offsets

    std::vector<std::pair<std::string, std::string>> keptTables;
    for (const std::string_view name : embeddedTables) {
        // The few tables made here are small: copied, once each.
        std::string table = name == "glyf"   ? newGlyf
                            : name == "loca" ? newLoca
                            : name == "head" ? head
                                             : tables(name);
        // A table the face lacks gets no directory entry, so the count below may be less than the
        // list's length.
        if (!table.empty()) keptTables.emplace_back(name, std::move(table));
    }

    std::string face;
    const auto count = std::uint16_t(keptTables.size());
    // The directory's search fields come from the largest power of two not above the count: 10
    // tables give 8 and 3, then 8 * 16 = 128 and 160 - 128 = 32.
    std::uint16_t power = 1, log2 = 0;
    while (power * 2 <= count) power *= 2, ++log2;
    put(face, 0x00010000, 4);
    put(face, count, 2);
    put(face, power * 16u, 2);
    put(face, log2, 2);
    put(face, count * 16u - power * 16u, 2);
    std::size_t offset = 12 + 16 * std::size_t(count), headAt = 0;
    // The entry states the table's true length, while the next offset moves on by the padded one:
    // 13 bytes are listed as 13 but take 16.
    for (const auto& [tag, table] : keptTables) {
        face += tag;
        put(face, checksum(table), 4);
        put(face, std::uint32_t(offset), 4);
        put(face, std::uint32_t(table.size()), 4);
        if (tag == "head") headAt = offset;
        offset += (table.size() + 3) / 4 * 4;
    }
    // Same order and same rounding as above, or the offsets would miss their tables. Padding the
    // face as a whole works because the directory's 12 + 16 * count bytes are a multiple of 4.
    for (const auto& [tag, table] : keptTables) {
        face += table;
        face.resize((face.size() + 3) / 4 * 4, '\0');
    }
    // With the field still zero in the sum, storing this difference makes the words of the
    // finished face add up to 0xB1B0AFBA.
    set32(face, headAt + 8, 0xB1B0AFBA - checksum(face));
    return face;
}

}  // namespace quorvel::sheet
