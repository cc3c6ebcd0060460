#pragma once

// A part parsed a piece at a time on the jobs, its events told in order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "job_pool.h"
#include "part_cuts.h"
#include "pieces_in_flight.h"
#include "xml_event_log.h"
#include "xml_events.h"

namespace quorvel::batch {

// Takes a part's bytes as they inflate, cuts them where the cuts say, and
// parses each piece on the jobs inside the start and end tags of the
// elements open around it; then, in the part's order, tells the handler
// each piece's events and hands its bytes to copy, as a parser of the whole
// part would. A piece that does not parse ends it: the part is then parsed
// whole from that piece on (unparsedFrom()), so that what the handler hears
// and the problem it meets are a whole part's.
class XmlPieces {
   public:
    XmlPieces(const std::vector<PartCut>& cuts, XmlHandler& handler, ByteSink* copy,
              std::unique_ptr<JobPool> jobs);

    // False once no more should come: the handler wants no more, the copy
    // failed (error() says why), or a piece did not parse.
    bool feed(std::string_view bytes, bool last);
    const std::string& error() const { return error_; }
    // Where the piece that did not parse begins, if one did not.
    std::optional<std::uint64_t> unparsedFrom() const { return unparsed_; }

   private:
    struct Piece {
        std::string xml;  // the open elements' start tags, its own bytes, their end tags
        std::size_t ownAt = 0, ownSize = 0;
        std::size_t opened = 0, closed = 0;
        std::uint64_t offset = 0;
        XmlEventLog events;
        bool parsed = false, ranOut = false;
    };
    bool handOut(const PartCut* cut);
    bool takeOldest();
    bool stop() {
        stopped_ = true;
        return false;
    }

    const std::vector<PartCut>& cuts_;
    XmlHandler& handler_;
    ByteSink* copy_;
    std::string error_;
    std::optional<std::uint64_t> unparsed_;
    std::size_t nextCut_ = 0;
    std::uint64_t offset_ = 0;  // of the bytes taken so far
    std::string filling_;       // the piece being filled
    std::size_t ownAt_ = 0, opened_ = 0;
    std::uint64_t fillingFrom_ = 0;
    bool stopped_ = false;
    PiecesInFlight<Piece> pieces_;  // last: gone first, its jobs with it
};

}  // namespace quorvel::batch
