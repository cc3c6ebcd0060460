#pragma once

// XML events kept as a parser reports them, to be told to a handler later.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml_events.h"

namespace quorvel::batch {

// What a piece of a part parsed on one thread reported, told in order on
// another. Names are kept once each: a sheet has a handful, over and over.
class XmlEventLog : public XmlHandler {
   public:
    void start(std::string_view name, std::span<const XmlAttribute> attributes) override;
    void end(std::string_view name) override;
    void text(std::string_view text) override;

    // Empty again, for the next piece.
    void clear();
    // Leaves out the first starts and the last ends (the elements a piece
    // was parsed inside of): false where the log does not begin and end so.
    bool trim(std::size_t starts, std::size_t ends);
    // Tells handler each event kept; false once it wants no more.
    bool tell(XmlHandler& handler);

   private:
    enum class Kind : std::uint8_t { Start, End, Text };
    // A start's attributes, or a text's bytes, at first and as many.
    struct Event {
        Kind kind;
        std::uint32_t name;
        std::size_t first, count;
    };
    struct Attribute {
        std::uint32_t name;
        std::size_t at, size;
    };
    std::uint32_t nameIndex(std::string_view name);
    std::string_view kept(std::size_t at, std::size_t size) const {
        return std::string_view(bytes_).substr(at, size);
    }

    std::deque<std::string> names_;  // where the index's keys point
    std::unordered_map<std::string_view, std::uint32_t> index_;
    std::vector<Event> events_;
    std::vector<Attribute> attributes_;
    std::string bytes_;                 // attribute values and text
    std::size_t first_ = 0, last_ = 0;  // the events told
    std::vector<XmlAttribute> told_;
};

}  // namespace quorvel::batch
