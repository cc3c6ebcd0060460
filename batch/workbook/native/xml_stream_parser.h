#pragma once

// XML parsed in pieces as they inflate, with expat, into XML events.

#include <cstdint>
#include <string>
#include <string_view>

#include "xml_events.h"

namespace quorvel::batch {

// Parses one XML document handed over in pieces (expat, names with their
// namespaces) into a handler's events, and stops where the handler wants
// no more. A document type declaration is refused before any of its
// entities could be expanded.
class XmlStreamParser {
   public:
    // From: the handler is told nothing of what begins before that byte of
    // the document (it was told elsewhere), though all of it is parsed.
    explicit XmlStreamParser(XmlHandler& handler, std::uint64_t from = 0);
    ~XmlStreamParser();
    XmlStreamParser(const XmlStreamParser&) = delete;
    XmlStreamParser& operator=(const XmlStreamParser&) = delete;

    // False once parsing ends early: malformed (error() says how), or the
    // handler wants no more (its problem, if any, says why).
    bool feed(std::string_view piece, bool last);
    const std::string& error() const { return error_; }

    struct Relay;

   private:
    Relay* relay_;
    std::string error_;
};

}  // namespace quorvel::batch
