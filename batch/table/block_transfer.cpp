/*
 * Flattens a form, a block and a scored block into bytes and builds them again. The bytes carry no
 * field names, so each reader must take the fields in exactly the order its writer put them; a
 * field added to one side has to be added at the same place in the other. Each reader gives
 * nothing unless it stands at the end of the bytes after its last field. A scored block's pending
 * sheets are not among the bytes, so one read back has none.
 */
#include "block_transfer.h"

#include "plain_bytes.h"

namespace quorvel::batch {
namespace {

// An optional line (or column): 0 for none, else one more than it.
void optionalNumber(PlainBytesOut& out, const std::optional<std::size_t>& value) {
    // The shift keeps a real 0 apart from none: column 0 goes out as 1, column 3 as 4.
    out.number(value ? *value + 1 : 0);
}
std::optional<std::size_t> optionalNumber(PlainBytesIn& in) {
    const std::uint64_t value = in.number();
    return value > 0 ? std::optional<std::size_t>(value - 1) : std::nullopt;
}

}  // namespace

std::string formBytes(const BlockForm& form) {
    std::string bytes;
    PlainBytesOut out(bytes);
    // Where char is signed, a byte above 127 would widen to a huge number without the cast.
    out.number(std::uint8_t(form.delimiter));
    out.number(std::uint8_t(form.rawMark));
    out.number(form.header.size());
    for (const std::string& name : form.header) out.text(name);
    // One bit a flag: raw with the plain row shortcut, and nothing else, goes out as 1 + 8 = 9.
    // The masks in formFromBytes() must match.
    out.number((form.raw ? 1 : 0) | (form.figures ? 2 : 0) | (form.listRefusals ? 4 : 0) |
               (form.plainRowShortcut ? 8 : 0));
    optionalNumber(out, form.groupColumn);
    return bytes;
}

std::optional<BlockForm> formFromBytes(std::string_view bytes) {
    PlainBytesIn in(bytes);
    BlockForm form;
    form.delimiter = char(in.number());
    form.rawMark = char(in.number());
    for (std::uint64_t n = in.count(8); n > 0; --n) form.header.emplace_back(in.text());
    const std::uint64_t flags = in.number();
    form.raw = flags & 1;
    form.figures = flags & 2;
    form.listRefusals = flags & 4;
    form.plainRowShortcut = flags & 8;
    form.groupColumn = optionalNumber(in);
    if (!in.atEnd()) return std::nullopt;
    return form;
}

std::string blockBytes(const Block& block) {
    std::string bytes;
    // Room for the text and the numbers around it, so that a large text is not copied again as the
    // string grows.
    bytes.reserve(block.text.size() + 32);
    PlainBytesOut out(bytes);
    out.number(block.firstLine);
    out.number(block.cutOff ? 1 : 0);
    out.text(block.text);
    return bytes;
}

std::optional<Block> blockFromBytes(std::string_view bytes) {
    PlainBytesIn in(bytes);
    Block block;
    block.firstLine = in.number();
    block.cutOff = in.number() != 0;
    block.text = in.text();
    if (!in.atEnd()) return std::nullopt;
    return block;
}

std::string scoredBytes(const ScoredBlock& scored) {
    std::string bytes;
    bytes.reserve(scored.output.size() + 256);
    PlainBytesOut out(bytes);
    out.text(scored.output);
    out.number(scored.allScored ? 1 : 0);
    out.number(scored.nextLine);
    optionalNumber(out, scored.cut);
    // A flag says whether the line and message follow; the reader takes them only when it is not
    // 0.
    out.number(scored.problem ? 1 : 0);
    if (scored.problem) {
        out.number(scored.problem->first);
        out.text(scored.problem->second);
    }
    out.number(scored.unterminated ? 1 : 0);
    out.number(scored.scoredRows);
    out.number(scored.refusals.size());
    for (const auto& [line, message] : scored.refusals) {
        out.number(line);
        out.text(message);
    }
    out.number(scored.figures ? 1 : 0);
    if (scored.figures) scored.figures->save(out);
    return bytes;
}

std::optional<ScoredBlock> scoredFromBytes(std::string_view bytes) {
    PlainBytesIn in(bytes);
    ScoredBlock scored;
    scored.output = in.text();
    scored.allScored = in.number() != 0;
    scored.nextLine = in.number();
    scored.cut = optionalNumber(in);
    if (in.number() != 0) {
        // Read into a variable first: as two arguments of one call, the number and the text could
        // be read in either order, and the text comes second in the bytes.
        const std::size_t line = in.number();
        scored.problem.emplace(line, in.text());
    }
    scored.unterminated = in.number() != 0;
    scored.scoredRows = in.number();
    for (std::uint64_t n = in.count(16); n > 0; --n) {
        // The line is read before the message for the same reason.
        const std::size_t line = in.number();
        scored.refusals.emplace_back(line, in.text());
    }
    if (in.number() != 0) {
        scored.figures = TableFigures::load(in);
        // Figures that were announced but do not load lose the whole block, rather than let it
        // pass as one scored without figures.
        if (!scored.figures) return std::nullopt;
    }
    if (!in.atEnd()) return std::nullopt;
    return scored;
}

}  // namespace quorvel::batch
