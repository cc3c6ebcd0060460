// XML events read back from the page's encoding of them.

#include "xml_event_replay.h"

#include <cstdint>
#include <vector>

namespace quorvel::batch {
namespace {

// Takes four bytes off rest, the lowest first: going from the last one down, 2C 01 00 00 gives
// 300. With fewer than four left, rest stays as it was.
bool readCount(std::string_view& rest, std::uint32_t& count) {
    if (rest.size() < 4) return false;
    count = 0;
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | static_cast<unsigned char>(rest[std::size_t(i)]);
    rest.remove_prefix(4);
    return true;
}

// The text is a view into the events and not a copy, so it lasts only as long as they do.
bool readString(std::string_view& rest, std::string_view& text) {
    std::uint32_t length = 0;
    if (!readCount(rest, length) || rest.size() < length) return false;
    text = rest.substr(0, length);
    rest.remove_prefix(length);
    return true;
}

}  // namespace

bool replayXmlEvents(std::string_view events, XmlHandler& handler) {
    std::vector<XmlAttribute> attributes;
    // A handler that stops early still gives true, even when it has a problem; the caller has to
    // ask it for that.
    while (!events.empty() && !handler.wantsNoMore()) {
        const char tag = events.front();
        events.remove_prefix(1);
        std::string_view name;
        if (!readString(events, name)) return false;
        if (tag == 1) {
            std::uint32_t count = 0;
            if (!readCount(events, count)) return false;
            attributes.clear();
            // The count reserves no memory: one larger than what follows simply fails at the first
            // string missing.
            for (std::uint32_t i = 0; i < count; ++i) {
                XmlAttribute attribute;
                if (!readString(events, attribute.name) || !readString(events, attribute.value))
                    return false;
                attributes.push_back(attribute);
            }
            handler.startElement(name, attributes);
        } else if (tag == 2) {
            handler.endElement(name);
        } else if (tag == 3) {
            handler.text(name);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace quorvel::batch
