// The report's figures as plain bytes and back.

#include "group_figures.h"

namespace quorvel::batch {

// Writes the fields of both sexes in a fixed sequence with no names or tags between them, so
// load() must read exactly this order; a field added here needs its twin there at the same place.
void GroupFigures::save(PlainBytesOut& out) const {
    for (const OfSex& sex : sexes_) {
        sex.moments.save(out);
        out.real(sex.youngest);
        out.real(sex.oldest);
        for (std::size_t i = 0; i < sex.inRange.size(); ++i) {
            for (const std::size_t count : sex.inRange[i]) out.number(count);
            // The map's length varies, so its size goes before its entries; the inRange array has
            // a fixed length and needs none.
            out.number(sex.outOfRange[i].size());
            for (const auto& [score, count] : sex.outOfRange[i]) {
                // Widening as a signed number first keeps a negative score: -11 goes out as 2^64 -
                // 11, and the casts in load() turn it back into -11.
                out.number(std::uint64_t(std::int64_t(score)));
                out.number(count);
            }
        }
        out.number(sex.maleVerdicts);
    }
}

void GroupFigures::load(PlainBytesIn& in) {
    for (OfSex& sex : sexes_) {
        sex.moments.load(in);
        sex.youngest = in.real();
        sex.oldest = in.real();
        for (std::size_t i = 0; i < sex.inRange.size(); ++i) {
            for (std::size_t& count : sex.inRange[i]) count = in.number();
            // Entries left from earlier figures would otherwise stay beside the loaded ones.
            sex.outOfRange[i].clear();
            for (std::uint64_t n = in.count(16); n > 0; --n) {
                const int score = int(std::int64_t(in.number()));
                sex.outOfRange[i][score] = in.number();
            }
        }
        sex.maleVerdicts = in.number();
    }
}

void TableFigures::save(PlainBytesOut& out) const {
    out.number(grouped_ ? 1 : 0);
    whole_.save(out);
    out.number(groups_.size());
    for (const auto& [name, figures] : groups_) {
        out.text(name);
        figures.save(out);
    }
    out.number(pastLimit_.size());
    for (const std::string& name : pastLimit_) out.text(name);
}

std::optional<TableFigures> TableFigures::load(PlainBytesIn& in) {
    TableFigures figures(in.number() != 0);
    figures.whole_.load(in);
    for (std::uint64_t n = in.count(); n > 0 && in.ok(); --n) {
        const std::string_view name = in.text();
        figures.groups_.emplace_back(std::string(name), GroupFigures{}).second.load(in);
    }
    for (std::uint64_t n = in.count(8); n > 0; --n) figures.pastLimit_.emplace(in.text());
    // A failed read is turned into nullopt here, so half-filled figures don't get out; 12 groups
    // pass, 13 don't.
    if (!in.ok() || figures.groups_.size() > reportGroupLimit) return std::nullopt;
    return figures;
}

}  // namespace quorvel::batch
