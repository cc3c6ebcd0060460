// The program's own XML parser against expat: the same events for the same
// documents, whatever the pieces they come in, and the same documents refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml_markup_parser.h"
#include "xml_stream_parser.h"

namespace quorvel::batch {
namespace {

// Every event as a line; neighbouring texts as one, as parsers split text
// where they like.
struct Recorded : XmlHandler {
    // Attributes are written in the order they are handed over, so a parser that reports them in
    // another order gives a different line and fails the comparison.
    void start(std::string_view name, std::span<const XmlAttribute> attributes) override {
        std::string line = "S " + std::string(name);
        for (const XmlAttribute& attribute : attributes)
            line += " [" + std::string(attribute.name) + "=" + std::string(attribute.value) + "]";
        lines.push_back(line);
    }
    void end(std::string_view name) override { lines.push_back("E " + std::string(name)); }
    // The pieces of one run are joined onto the last line only if that line is itself a text; a
    // start or an end in between begins a new one. For "ab" heard as "a" and "b", the single line
    // is "T ab".
    void text(std::string_view text) override {
        if (!lines.empty() && lines.back().starts_with("T "))
            lines.back() += text;
        else
            lines.push_back("T " + std::string(text));
    }
    std::vector<std::string> lines;
};

// Works with either parser, as both take a handler and offer the same feed and error. The events
// heard before a refusal are returned along with the verdict.
template <typename Parser>
std::pair<bool, std::vector<std::string>> parsed(const std::string& document, std::size_t piece) {
    Recorded recorded;
    Parser parser(recorded);
    bool fine = true;
    // The step has to be at least 1, or the loop would never advance. substr shortens the last
    // piece to what is left, and a refusal ends the feeding at once.
    for (std::size_t at = 0; fine && at < document.size(); at += piece)
        fine = parser.feed(std::string_view(document).substr(at, piece), false);
    // The end is announced by a separate empty piece, as only then can something like "<a>" be
    // known to be unfinished. An empty document gets this call alone.
    if (fine) fine = parser.feed({}, true);
    return {fine && parser.error().empty(), recorded.lines};
}

// More attributes in one tag than the parser keeps names for, some of
// them sharing a name with an element.
std::string manyAttributes() {
    // The tag carries a0 to a99, p:a0 to p:a29 and many, 131 attributes besides the namespace
    // declaration. a0 and p:a0 differ by their prefix, so they are no duplicates, while "many" is
    // an attribute, the element's own local name and its child's name.
    std::string tag = "<p:many xmlns:p=\"urn:p\"";
    for (int i = 0; i < 100; ++i) tag += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    for (int i = 0; i < 30; ++i) tag += " p:a" + std::to_string(i) + "='p'";
    return tag + " many='m'><many/></p:many>";
}

// The same names while their prefixes are bound anew and let go.
const std::string reboundPrefixes =
    "<a xmlns=\"urn:1\" xmlns:p=\"urn:p1\"><b p:x=\"1\" x=\"2\"/>"
    "<b xmlns:p=\"urn:p2\" p:x=\"3\"><p:b/></b><p:b p:x=\"4\"/>"
    "<b xmlns=\"urn:2\"><b x=\"5\"/></b><b/><b xmlns=\"\"><b/></b><b/></a>";

TEST(XmlMarkupParser, GivesExpatsEventsInAnyPieces) {
    std::vector<std::string> documents = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<worksheet xmlns=\"urn:main\" xmlns:r=\"urn:r\"><!-- a note -->"
        "<sheetData><row r=\"1\" r:id='x'><c t=\"s\"><v>12</v></c></row></sheetData>"
        "<x:ext xmlns:x=\"urn:x\" xmlns=\"urn:other\"><inner x:a=\"1\" b=\"2\"/></x:ext>"
        "</worksheet>",
        "<t xml:space=\"preserve\" a=\"tab\there&#10;line &amp; &lt;&gt;&quot;&apos;\">"
        "Группа &#x41;&#1071; &amp; line\r\nnext\rlast <![CDATA[<raw> & ]]>"
        "<?pi data?>end</t>",
        "<office:document-content xmlns:office=\"urn:o\" xmlns:table=\"urn:t\">"
        "<table:table table:name=\"Л&amp;Д\"><table:table-row><table:table-cell "
        "office:value=\"5\"/></table:table-row></table:table></office:document-content>\n",
    };
    documents.insert(documents.end(), {reboundPrefixes, manyAttributes()});
    for (const std::string& document : documents) {
        // Expat, given the document whole, sets the expected events. Should it refuse one, the
        // test stops there, since two equal failures would prove nothing.
        const auto expected = parsed<XmlStreamParser>(document, document.size());
        ASSERT_TRUE(expected.first) << document;
        // Pieces of one byte cut inside every tag, reference, CR LF pair and Cyrillic letter;
        // pieces of seven cut at shifting places.
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), document.size()})
            EXPECT_EQ(parsed<XmlMarkupParser>(document, piece), expected) << document << piece;
    }
}

TEST(XmlMarkupParser, RefusesWhatExpatRefuses) {
    const std::string documents[] = {
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<p:a/>",
        "<a>&nbsp;</a>",
        "<a>& x</a>",
        "<a b=\"<\"/>",
        "<!DOCTYPE a><a/>",
        "<a/>text",
        "<a/><b/>",
        "<a>\xFF</a>",
        "<a b=\"1\" b=\"2\"/>",
        "<a b=1/>",
        "<a b=\"1\"c=\"2\"/>",
        "text",
        "",
        "<a>&#0;</a>",
        "<a",
    };
    for (const std::string& document : documents) {
        // The reference parser has to refuse each document too, which keeps the list honest. A
        // document type is well-formed XML, so its refusal is a rule of the program and not of the
        // syntax.
        EXPECT_FALSE(parsed<XmlStreamParser>(document, document.size() + 1).first) << document;
        // One more than the size hands the document over in one piece and keeps the step above
        // zero for the empty one. Only the verdict is compared here, not the events or the
        // message.
        for (const std::size_t piece : {std::size_t(1), document.size() + 1})
            EXPECT_FALSE(parsed<XmlMarkupParser>(document, piece).first) << document << piece;
    }
}

TEST(XmlMarkupParser, SaysWhereAndWhy) {
    Recorded recorded;
    XmlMarkupParser parser(recorded);
    EXPECT_FALSE(parser.feed("<a>\n<b>\n</a>", true));
    EXPECT_EQ(parser.error(), "строка 3: закрывающий тег «a» не к месту");
}

}  // namespace
}  // namespace quorvel::batch
