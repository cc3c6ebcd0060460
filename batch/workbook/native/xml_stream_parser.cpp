// XML parsed with expat into the workbook readers' events.

#include "xml_stream_parser.h"

#include <expat.h>

#include <vector>

namespace quorvel::batch {

// Turns expat's callbacks into calls of an XmlHandler. Expat hands the Relay back to its static
// callbacks as user data; the element and text callbacks drop what begins before from, pass the
// rest on, and stop the parser once the handler wants no more. A stop looks like an error to
// feed(), which then tells a document type, a satisfied handler and malformed XML apart.
struct XmlStreamParser::Relay {
    XML_Parser parser;
    XmlHandler& handler;
    std::uint64_t from;
    std::vector<XmlAttribute> attributes;
    bool doctype = false;

    // Whether the event at hand begins before the handler is to hear of any.
    bool before() {
        if (from == 0) return false;
        // The index counts from the document's first byte, over all the pieces fed. The first
        // event at or past from sets it to 0, which spares later events the comparison.
        if (std::uint64_t(XML_GetCurrentByteIndex(parser)) < from) return true;
        from = 0;
        return false;
    }

    void stopIfDone() {
        if (handler.wantsNoMore()) XML_StopParser(parser, XML_FALSE);
    }
    static void start(void* data, const XML_Char* name, const XML_Char** pairs) {
        auto& relay = *static_cast<Relay*>(data);
        if (relay.before()) return;
        relay.attributes.clear();
        // Names and values alternate up to a null; the views made of them hold during this
        // callback.
        for (; pairs[0]; pairs += 2) relay.attributes.push_back({pairs[0], pairs[1]});
        relay.handler.startElement(name, relay.attributes);
        relay.stopIfDone();
    }
    static void end(void* data, const XML_Char* name) {
        auto& relay = *static_cast<Relay*>(data);
        if (relay.before()) return;
        relay.handler.endElement(name);
        relay.stopIfDone();
    }
    static void text(void* data, const XML_Char* text, int length) {
        auto& relay = *static_cast<Relay*>(data);
        if (relay.before()) return;
        relay.handler.text(std::string_view(text, std::size_t(length)));
        relay.stopIfDone();
    }
    static void startDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto& relay = *static_cast<Relay*>(data);
        // Set before the stop, as it is what feed() knows this refusal by.
        relay.doctype = true;
        XML_StopParser(relay.parser, XML_FALSE);
    }
};

// A name in a namespace is reported as its URI, a space and the local name; one without comes
// bare. The Relay lives on the heap because expat keeps its address.
XmlStreamParser::XmlStreamParser(XmlHandler& handler, std::uint64_t from)
    : relay_(new Relay{XML_ParserCreateNS("UTF-8", ' '), handler, from, {}}) {
    XML_SetUserData(relay_->parser, relay_);
    XML_SetElementHandler(relay_->parser, Relay::start, Relay::end);
    XML_SetCharacterDataHandler(relay_->parser, Relay::text);
    XML_SetStartDoctypeDeclHandler(relay_->parser, Relay::startDoctype);
}

XmlStreamParser::~XmlStreamParser() {
    XML_ParserFree(relay_->parser);
    delete relay_;
}

bool XmlStreamParser::feed(std::string_view piece, bool last) {
    // An ended parse stays ended, and the first error is kept.
    if (!error_.empty() || relay_->handler.wantsNoMore()) return false;
    if (XML_Parse(relay_->parser, piece.data(), int(piece.size()), last) != XML_STATUS_ERROR)
        return !relay_->handler.wantsNoMore();
    if (relay_->doctype)
        error_ = "объявление DOCTYPE";
    else if (!relay_->handler.wantsNoMore())
        error_ = "строка " + std::to_string(XML_GetCurrentLineNumber(relay_->parser)) + ": " +
                 XML_ErrorString(XML_GetErrorCode(relay_->parser));
    return false;
}

}  // namespace quorvel::batch
