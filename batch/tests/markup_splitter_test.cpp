// The markup splitter against a plain reading of the whole document a byte
// at a time: the same tags, comments and text, in any pieces.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "xml_markup.h"

namespace quorvel::batch {
namespace {

using Split = std::vector<std::pair<MarkupKind, std::string>>;

// Neighbouring texts as one: the splitter hands text on in pieces.
void add(Split& split, MarkupKind kind, std::string_view bytes) {
    if (kind == MarkupKind::Text && !split.empty() && split.back().first == MarkupKind::Text)
        split.back().second += bytes;
    else if (kind != MarkupKind::Text || !bytes.empty())
        split.emplace_back(kind, std::string(bytes));
}

struct Gathered : MarkupHandler {
    void markup(MarkupKind kind, std::string_view bytes) override { add(split, kind, bytes); }
    Split split;
};

Split splitInPieces(const std::string& document, std::size_t piece) {
    Gathered gathered;
    MarkupSplitter splitter(gathered);
    for (std::size_t at = 0; at < document.size(); at += piece)
        EXPECT_TRUE(splitter.feed(std::string_view(document).substr(at, piece)));
    splitter.finish();
    return gathered.split;
}

// Comments, character data and instructions end at their closing marks; any
// other markup at the first '>' outside quotes; what is left unfinished at
// the end is text.
Split splitPlainly(const std::string& document) {
    Split split;
    std::size_t at = 0;
    while (at < document.size()) {
        if (document[at] != '<') {
            const std::size_t end = std::min(document.find('<', at), document.size());
            add(split, MarkupKind::Text, document.substr(at, end - at));
            at = end;
            continue;
        }
        const std::string_view rest = std::string_view(document).substr(at);
        std::size_t end = std::string_view::npos;
        const auto closedBy = [&](std::size_t from, std::string_view mark) {
            const std::size_t found = rest.find(mark, from);
            return found == std::string_view::npos ? found : found + mark.size();
        };
        if (rest.starts_with("<!--")) {
            end = closedBy(4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            end = closedBy(9, "]]>");
        } else if (rest.starts_with("<?")) {
            end = closedBy(2, "?>");
        } else {
            char quote = 0;
            for (std::size_t i = 1; i < rest.size() && end == std::string_view::npos; ++i) {
                if (quote != 0) {
                    if (rest[i] == quote) quote = 0;
                } else if (rest[i] == '"' || rest[i] == '\'') {
                    quote = rest[i];
                } else if (rest[i] == '>') {
                    end = i + 1;
                }
            }
        }
        if (end == std::string_view::npos) {
            add(split, MarkupKind::Text, rest);
            break;
        }
        const std::string_view markup = rest.substr(0, end);
        const MarkupKind kind = markup.starts_with("<!") || markup.starts_with("<?")
                                    ? MarkupKind::Other
                                : markup.starts_with("</") ? MarkupKind::EndTag
                                : markup.ends_with("/>")   ? MarkupKind::EmptyTag
                                                           : MarkupKind::StartTag;
        add(split, kind, markup);
        at += end;
    }
    return split;
}

// Documents of sheet-like markup with every awkward turn a tag can take:
// quotes of both kinds holding '>' and each other, tags shorter and longer
// than sixteen bytes, comments, character data and instructions holding
// '>' and quotes, quotes in text, and one left open at the end.
std::string shuffledDocument(std::mt19937& random) {
    static const char* const fragments[] = {
        "<c r=\"A1\" s=\"1\" t=\"n\">",
        "<v>12</v>",
        "</c>",
        "<row r=\"2\" spans=\"1:18\">",
        "</row>",
        "<c r='B2' t=\"s\"/>",
        "<x a=\"1>2\" b='\"'>",
        "<y a='it\"s > x' b=\">\"/>",
        "<!-- a > b \" ' -->",
        "<![CDATA[<c> ]] > ]]>",
        "<?pi a=\">\" ?>",
        "it's \"text\" > more",
        "<long attribute-one=\"value one\" attribute-two='value > two' three=\"3\">",
        "<e a=\"\"/>",
        "<q a='' b=\"\">",
        "</long>",
        "<!DOCTYPE x>",
        "<a\tb=\"1\"\r\n>",
        "<",
        "\"",
        "'",
        ">",
        "<!-",
        "<![CD",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
    std::string document;
    for (int i = 0; i < 400; ++i) document += fragments[pick(random)];
    return document;
}

TEST(MarkupSplitter, SplitsAsAPlainReadingInAnyPieces) {
    std::mt19937 random(2026);
    std::vector<std::string> documents = {"<a x=\"0123456789abcdef>\" y='\">'>text</a>",
                                          "<b c=\"0123456789abcdefghij", "<!-- open", "<a>\"'>"};
    for (int i = 0; i < 40; ++i) documents.push_back(shuffledDocument(random));
    for (const std::string& document : documents) {
        const Split plain = splitPlainly(document);
        for (const std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(16),
                                        std::size_t(17), std::size_t(333), document.size()})
            ASSERT_EQ(splitInPieces(document, piece), plain) << document << " in " << piece;
    }
}

}  // namespace
}  // namespace quorvel::batch
