#pragma once

// XML events handed over by the page, replayed into a reader.

#include <string_view>

#include "xml_events.h"

namespace quorvel::batch {

// A document's events as the page writes them from its DOM, in order: a
// start (byte 1, the name, a 4-byte count of attributes, each attribute's
// name and value), an end (byte 2, the name) or text (byte 3, the text);
// every string a 4-byte little-endian length followed by its UTF-8 bytes.
// Hands them to handler until it wants no more; false for events that end
// part way.
bool replayXmlEvents(std::string_view events, XmlHandler& handler);

}  // namespace quorvel::batch
