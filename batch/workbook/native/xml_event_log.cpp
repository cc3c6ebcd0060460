// XML events kept, and told in order.

#include "xml_event_log.h"

#include <algorithm>

namespace quorvel::batch {

// Records events into flat arrays and replays them later to another handler. Events refer to names
// by index and to attributes and text by offset, not by pointer, since the arrays move as they
// grow. Recording comes first, then trim(), which sets the range to tell, then tell(); until
// trim() succeeds after a clear() that range is empty and nothing is told.
std::uint32_t XmlEventLog::nameIndex(std::string_view name) {
    // Most names are the last few: looked for among the first before the index.
    const std::size_t near = std::min<std::size_t>(names_.size(), 8);
    for (std::size_t i = 0; i < near; ++i)
        if (names_[i] == name) return std::uint32_t(i);
    if (const auto found = index_.find(name); found != index_.end()) return found->second;
    const auto index = std::uint32_t(names_.size());
    // The key is a view of the string in the deque, which stays put as names are added; a view of
    // the caller's name could outlive its bytes.
    index_.emplace(names_.emplace_back(name), index);
    return index;
}

void XmlEventLog::start(std::string_view name, std::span<const XmlAttribute> attributes) {
    // Taken before the loop adds to attributes_, its size is where this element's own attributes
    // begin.
    events_.push_back({Kind::Start, nameIndex(name), attributes_.size(), attributes.size()});
    for (const XmlAttribute& attribute : attributes) {
        attributes_.push_back({nameIndex(attribute.name), bytes_.size(), attribute.value.size()});
        bytes_ += attribute.value;
    }
}

void XmlEventLog::end(std::string_view name) {
    events_.push_back({Kind::End, nameIndex(name), 0, 0});
}

void XmlEventLog::text(std::string_view text) {
    events_.push_back({Kind::Text, 0, bytes_.size(), text.size()});
    bytes_ += text;
}

void XmlEventLog::clear() {
    events_.clear();
    attributes_.clear();
    bytes_.clear();
    first_ = last_ = 0;
    // A part of many names keeps only a piece's.
    if (names_.size() > 64) {
        index_.clear();
        names_.clear();
    }
}

bool XmlEventLog::trim(std::size_t starts, std::size_t ends) {
    // Checked first, so that the subtractions below cannot wrap.
    if (starts + ends > events_.size()) return false;
    for (std::size_t i = 0; i < starts; ++i)
        if (events_[i].kind != Kind::Start) return false;
    for (std::size_t i = events_.size() - ends; i < events_.size(); ++i)
        if (events_[i].kind != Kind::End) return false;
    // With 10 events, 2 starts and 2 ends, events 2 to 7 are told.
    first_ = starts;
    last_ = events_.size() - ends;
    return true;
}

bool XmlEventLog::tell(XmlHandler& handler) {
    for (std::size_t i = first_; i < last_ && !handler.wantsNoMore(); ++i) {
        const Event& event = events_[i];
        switch (event.kind) {
            case Kind::Start:
                // The list is reused for each start element, so a handler must copy what it wants
                // to keep of it.
                told_.clear();
                for (std::size_t a = event.first; a < event.first + event.count; ++a) {
                    const Attribute& attribute = attributes_[a];
                    told_.push_back({names_[attribute.name], kept(attribute.at, attribute.size)});
                }
                handler.startElement(names_[event.name], told_);
                break;
            case Kind::End: handler.endElement(names_[event.name]); break;
            case Kind::Text: handler.text(kept(event.first, event.count)); break;
        }
    }
    return !handler.wantsNoMore();
}

}  // namespace quorvel::batch
