// A part's pieces parsed on the jobs and told in order.

#include "xml_pieces.h"

#include <algorithm>
#include <limits>

#include "out_of_memory.h"
#include "xml_markup.h"
#include "xml_stream_parser.h"

namespace quorvel::batch {

// Gathers a part's bytes up to the next cut and hands them to a job as a small document of their
// own. The jobs parse into their piece's log and touch nothing shared; the handler and the copy
// are called from feed() alone, by way of takeOldest(), so they are served in the part's order.
// Once something has returned false, stopped_ keeps every later feed() from doing more.
XmlPieces::XmlPieces(const std::vector<PartCut>& cuts, XmlHandler& handler, ByteSink* copy,
                     std::unique_ptr<JobPool> jobs)
    : cuts_(cuts), handler_(handler), copy_(copy), pieces_(std::move(jobs)) {}

bool XmlPieces::feed(std::string_view bytes, bool last) {
    if (stopped_) return false;
    while (!bytes.empty()) {
        // Offsets count from the part's first byte, and the cuts must ascend or this would wrap.
        // With 100 bytes taken, a cut at 150 and 80 bytes given, 50 complete this piece and 30
        // begin the next.
        const std::uint64_t toCut = nextCut_ < cuts_.size()
                                        ? cuts_[nextCut_].offset - offset_
                                        : std::numeric_limits<std::uint64_t>::max();
        const std::size_t taken = std::size_t(std::min<std::uint64_t>(toCut, bytes.size()));
        filling_.append(bytes.substr(0, taken));
        offset_ += taken;
        bytes.remove_prefix(taken);
        if (taken == toCut && !handOut(&cuts_[nextCut_++])) return false;
    }
    if (!last) return true;
    if (!handOut(nullptr)) return false;
    while (pieces_.any())
        if (!takeOldest()) return false;
    return true;
}

bool XmlPieces::handOut(const PartCut* cut) {
    if (pieces_.full() && !takeOldest()) return false;
    Piece& piece = pieces_.next();
    piece.xml.swap(filling_);  // the slot's old room is filled next
    piece.ownAt = ownAt_;
    // Measured before the end tags are added, so that the copy gets neither them nor the start
    // tags put in front.
    piece.ownSize = piece.xml.size() - ownAt_;
    piece.opened = opened_;
    piece.closed = cut ? cut->open.size() : 0;
    piece.offset = fillingFrom_;
    piece.parsed = piece.ranOut = false;
    if (cut) {
        // The cut lists its open elements from the outermost in, so they are closed in reverse.
        for (auto tag = cut->open.rbegin(); tag != cut->open.rend(); ++tag)
            piece.xml.append("</").append(tagName(*tag)).append(">");
    }
    pieces_.hand([&piece] {
        unlessOutOfMemory(
            [&] {
                piece.events.clear();
                XmlStreamParser parser(piece.events);
                piece.parsed =
                    parser.feed(piece.xml, true) && piece.events.trim(piece.opened, piece.closed);
            },
            [&] { piece.ranOut = true; });
    });
    // The next piece begins at the cut, inside the elements open there.
    filling_.clear();
    if (cut) {
        for (const std::string& tag : cut->open) filling_ += tag;
        opened_ = cut->open.size();
        fillingFrom_ = cut->offset;
    }
    ownAt_ = filling_.size();
    return true;
}

bool XmlPieces::takeOldest() {
    Piece& piece = pieces_.takeOldest();
    if (piece.ranOut) memoryRanOutElsewhere();
    if (!piece.parsed) {
        // The handler has heard everything before this offset and nothing from it on, as a piece
        // is told after it has parsed whole.
        unparsed_ = piece.offset;
        return stop();
    }
    if (!piece.events.tell(handler_)) return stop();
    if (copy_ && !copy_->write(std::string_view(piece.xml).substr(piece.ownAt, piece.ownSize))) {
        error_ = copy_->error();
        return stop();
    }
    return true;
}

}  // namespace quorvel::batch
