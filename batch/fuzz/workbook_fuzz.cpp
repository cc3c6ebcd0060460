// Arbitrary bytes as the parts of a workbook, parsed as the command line
// parses them: the first byte picks the kind, the rest is the sheet's part
// (an .xlsx sheet, or an .ods content) and, after a NUL, the .xlsx shared
// strings, handed to the parser in pieces. The reader and the scorer either
// give a book or report one line, and the written sheet is well-formed XML
// that, scored again, comes back as it is. And the page's own XML parser
// takes every sheet part that expat takes, with the same events.

#include <cstdint>
#include <map>
#include <string>

#include "fuzz_check.h"
#include "memory_book.h"
#include "xml_markup_parser.h"

namespace {

using namespace quorvel::batch;

// Takes any document; only whether it is well-formed counts.
struct AnyXml : XmlHandler {
    void start(std::string_view, std::span<const XmlAttribute>) override {}
    void end(std::string_view) override {}
    void text(std::string_view) override {}
};

// A document's events as one text, neighbouring texts as one.
struct Events : XmlHandler {
    void start(std::string_view name, std::span<const XmlAttribute> attributes) override {
        all.append("\1").append(name);
        for (const XmlAttribute& attribute : attributes)
            all.append("\2").append(attribute.name).append("\3").append(attribute.value);
        inText = false;
    }
    void end(std::string_view name) override {
        all.append("\4").append(name);
        inText = false;
    }
    void text(std::string_view text) override {
        if (!inText) all.append("\5");
        all.append(text);
        inText = true;
    }
    std::string all;
    bool inText = false;
};

template <typename Parser>
bool parsedInPieces(const std::string& document, Events& events) {
    Parser parser(events);
    const std::size_t cut = document.size() / 2;
    return parser.feed(std::string_view(document).substr(0, cut), false) &&
           parser.feed(std::string_view(document).substr(cut), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool ods = data[0] % 2 == 1;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string sheet = rest.substr(0, nul);
    const std::string strings = nul == std::string::npos ? "" : rest.substr(nul + 1);
    std::map<std::string, std::string> parts;
    if (ods) {
        parts = {{"mimetype", ""}, {"content.xml", sheet}};
    } else {
        parts = {{"xl/workbook.xml",
                  "<workbook><sheets><sheet name=\"Л\" r:id=\"s\" xmlns:r=\"urn:r\"/></sheets>"
                  "</workbook>"},
                 {"xl/_rels/workbook.xml.rels",
                  "<Relationships><Relationship Id=\"s\" Type=\"t/worksheet\" "
                  "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"t\" "
                  "Type=\"t/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
                 {"xl/worksheets/sheet1.xml", sheet},
                 {"xl/sharedStrings.xml", strings}};
    }
    Events expat, ours;
    if (parsedInPieces<XmlStreamParser>(sheet, expat)) {
        FUZZ_CHECK(parsedInPieces<XmlMarkupParser>(sheet, ours));
        FUZZ_CHECK(ours.all == expat.all);
    }

    MemoryBook book(parts);
    MemoryBookOutput output(book.parts());
    StringErrors err;
    const int status = scoreWorkbook(book, output, err, "fuzz", "", {.raw = data[0] % 4 >= 2});
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    if (status == 2) {
        const std::string& message = err.str();
        FUZZ_CHECK(!message.empty() && message.find('\n') == message.size() - 1);
        return 0;
    }
    // The book written is well-formed, and scoring it again gives it back.
    AnyXml any;
    XmlStreamParser check(any);
    FUZZ_CHECK(check.feed(output.sheet, true));
    MemoryBook scored(output.book);
    MemoryBookOutput twice(scored.parts());
    StringErrors twiceErr;
    FUZZ_CHECK(scoreWorkbook(scored, twice, twiceErr, "fuzz", "", {.raw = data[0] % 4 >= 2}) ==
               status);
    FUZZ_CHECK(twice.sheet == output.sheet);
    return 0;
}
