#pragma once

// XML parsed in pieces by the program's own means, into the readers' XML
// events: for the page, whose module has no expat and which would
// otherwise build a document tree of every part.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "xml_events.h"

namespace quorvel::batch {

// Parses one XML document handed over in pieces into a handler's events, as
// XmlStreamParser does (names as "namespace local", attribute values with
// their references expanded and their white space made spaces, text with
// its line ends made LF), and refuses what is not well-formed: unbalanced
// or misnamed tags, an unbound prefix, an unknown entity, markup in an
// attribute, text outside the root, bytes that are not UTF-8, and any
// document type declaration. Stops where the handler wants no more.
class XmlMarkupParser {
   public:
    explicit XmlMarkupParser(XmlHandler& handler);
    ~XmlMarkupParser();
    XmlMarkupParser(const XmlMarkupParser&) = delete;
    XmlMarkupParser& operator=(const XmlMarkupParser&) = delete;

    // False once parsing ends early: malformed (error() says how), or the
    // handler wants no more.
    bool feed(std::string_view piece, bool last);
    const std::string& error() const;

    class Events;

   private:
    std::unique_ptr<Events> events_;
};

}  // namespace quorvel::batch
