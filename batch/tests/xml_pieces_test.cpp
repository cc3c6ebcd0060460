// A sheet's part parsed in pieces on the jobs: what the handler hears, what
// the copy is given and the problem met are the part parsed whole's, for
// parts that cut cleanly and for parts broken anywhere.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "job_pool.h"
#include "sheet_editing.h"
#include "xml_pieces.h"
#include "zip_workbook.h"

namespace quorvel::batch {
namespace {

// Every event a line: a start with its attributes, an end, and the text
// between two elements as one, however the parser hands it over.
class Transcript : public XmlHandler {
   public:
    explicit Transcript(std::size_t stopAt = std::numeric_limits<std::size_t>::max())
        : stopAt_(stopAt) {}
    void start(std::string_view name, std::span<const XmlAttribute> attributes) override {
        flushText();
        lines_ += "<" + std::string(name);
        for (const XmlAttribute& attribute : attributes)
            lines_ += " " + std::string(attribute.name) + "=" + std::string(attribute.value);
        lines_ += "\n";
        // A handler that has what it needs, as the sheet's does at a bad cell.
        if (++starts_ == stopAt_) stop_ = true;
    }
    void end(std::string_view name) override {
        flushText();
        lines_ += "/" + std::string(name) + "\n";
    }
    void text(std::string_view text) override { text_ += text; }
    std::string lines() {
        flushText();
        return lines_;
    }

   private:
    void flushText() {
        if (!text_.empty()) lines_ += "'" + text_ + "'\n";
        text_.clear();
    }
    std::size_t stopAt_, starts_ = 0;
    std::string lines_, text_;
};

constexpr std::string_view sheetPath = "xl/worksheets/sheet1.xml";

// The part in a book on disk, as the command line opens it.
class StoredPart {
   public:
    explicit StoredPart(const std::string& part) : file_(std::tmpfile()) {
        EXPECT_EQ(writeNewBook(fileno(file_), "book", {{std::string(sheetPath), part}}, ""), "");
    }
    ~StoredPart() { std::fclose(file_); }
    ZipWorkbook open(unsigned parsingJobs) const {
        return ZipWorkbook(dup(fileno(file_)), true, parsingJobs);
    }

   private:
    std::FILE* file_;
};

struct Heard {
    bool found;
    std::string events, copied, problem;
};

// The part parsed as the book's second pass parses it: in pieces where the
// measuring found cuts (on four jobs), or whole.
Heard parsed(const std::string& part, bool inPieces,
             std::size_t stopAt = std::numeric_limits<std::size_t>::max()) {
    StringSink measured;
    SheetEditor editor(WorkbookKind::Xlsx, measured);
    EXPECT_TRUE(editor.measuring().write(part));
    editor.editing();
    if (inPieces) {
        EXPECT_GT(editor.cuts().size(), 3U) << "the part is not cut";
    }
    const StoredPart stored(part);
    ZipWorkbook book = stored.open(4);
    Transcript heard(stopAt);
    StringSink copy;
    const bool found = inPieces
                           ? book.parseInPieces(std::string(sheetPath), heard, &copy, editor.cuts())
                           : book.parse(std::string(sheetPath), heard, &copy);
    return {found, heard.lines(), copy.bytes(), book.problem()};
}

// A sheet's part of some three megabytes, with what may stand between and
// in its rows: comments and instructions (one that looks like a row),
// character data, references, CR LF line ends, a namespace declared on the
// rows' parent and on one row, and rows given no number.
std::string sheetPart(std::size_t rows, const std::string& brokenRow = "",
                      std::size_t brokenAt = 0) {
    std::string part =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:dimension ref=\"A1:C9\"/>\r\n<s:sheetData xmlns:s=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" xmlns:e=\"urn:extra\">";
    for (std::size_t row = 1; row <= rows; ++row) {
        const std::string n = std::to_string(row);
        if (row == brokenAt) {
            part += brokenRow;
            continue;
        }
        switch (row % 7) {
            case 0: part += "<!-- <s:row r=\"" + n + "\"> a row left out -->\r\n"; break;
            case 1: part += "<?note <s:row>?>"; break;
            case 2: part += "\r\n  "; break;
            default: break;
        }
        const std::string number = row % 11 == 0 ? "" : " r=\"" + n + "\"";
        const std::string ns = row % 13 == 0 ? " xmlns:s=\"urn:elsewhere\"" : "";
        part.append("<s:row").append(number).append(ns).append(" e:mark=\"&quot;").append(n);
        part.append("&#x41;\"><s:c><s:v>").append(n).append("</s:v></s:c><s:c t=\"inlineStr\">");
        part.append("<s:is><s:t><![CDATA[<s:row> &amp; ").append(n);
        part.append("]]>&amp;&#1078;</s:t></s:is></s:c><s:c/></s:row>");
    }
    return part + "</s:sheetData><x:pageMargins left=\"0.7\"/></x:worksheet>\r\n";
}

TEST(XmlPieces, APartCutCleanlyIsHeardAndCopiedAsWhole) {
    const std::string part = sheetPart(20'000);
    const Heard whole = parsed(part, false);
    ASSERT_TRUE(whole.found);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.copied, part);
    const Heard pieces = parsed(part, true);
    EXPECT_TRUE(pieces.found);
    EXPECT_EQ(pieces.problem, "");
    EXPECT_EQ(pieces.copied, part);
    EXPECT_TRUE(pieces.events == whole.events) << "the events differ";

    // Every piece parsed on its own, none left to the part parsed whole,
    // whatever stretches the bytes come in.
    StringSink measured;
    SheetEditor editor(WorkbookKind::Xlsx, measured);
    ASSERT_TRUE(editor.measuring().write(part));
    editor.editing();
    for (const std::size_t stretch : {std::size_t(1) << 18, std::size_t(100'003)}) {
        Transcript heard;
        StringSink copy;
        XmlPieces alone(editor.cuts(), heard, &copy, startJobPool(4));
        for (std::size_t at = 0; at < part.size(); at += stretch)
            ASSERT_TRUE(alone.feed(std::string_view(part).substr(at, stretch), false));
        ASSERT_TRUE(alone.feed({}, true));
        EXPECT_FALSE(alone.unparsedFrom().has_value());
        EXPECT_EQ(copy.bytes(), part);
        EXPECT_TRUE(heard.lines() == whole.events) << "the events differ";
    }
}

TEST(XmlPieces, AHandlerThatHasWhatItNeedsHearsNoMoreInPiecesThanWhole) {
    const std::string part = sheetPart(20'000);
    // Far into the part, past several cuts.
    const Heard whole = parsed(part, false, 60'001);
    const Heard pieces = parsed(part, true, 60'001);
    EXPECT_EQ(pieces.problem, whole.problem);
    EXPECT_TRUE(pieces.events == whole.events) << "the events differ";
    EXPECT_LT(pieces.events.size(), parsed(part, false).events.size());
}

TEST(XmlPieces, APartBrokenAnywhereMeetsTheWholePartsProblemAfterItsEvents) {
    struct Case {
        const char* what;
        std::string row;
        std::size_t at;
    };
    const std::vector<Case> cases{
        {"an end tag that closes another", "<s:row><s:c></s:row>", 15'000},
        {"the rows' parent closed early", "</s:sheetData><s:row>", 9'000},
        {"an element left open", "<s:row><s:c>", 12'000},
        {"an entity XML does not know", "<s:row><s:c><s:v>&nbsp;</s:v></s:c></s:row>", 17'000},
        {"a prefix nobody declared", "<q:row/>", 11'000},
        {"a comment left open", "<!-- <s:row>", 19'000},
        {"a document type", "<!DOCTYPE x>", 3},
        {"a second root", "</s:sheetData></x:worksheet><x:worksheet><s:sheetData>", 14'000},
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(broken.what);
        const std::string part = sheetPart(20'000, broken.row, broken.at);
        const Heard whole = parsed(part, false);
        ASSERT_NE(whole.problem, "") << "the whole part parses";
        const Heard pieces = parsed(part, true);
        EXPECT_TRUE(pieces.found);
        EXPECT_EQ(pieces.problem, whole.problem);
        EXPECT_TRUE(pieces.events == whole.events) << "the events differ";
    }
}

}  // namespace
}  // namespace quorvel::batch
