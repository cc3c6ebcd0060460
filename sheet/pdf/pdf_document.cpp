/*
 * Builds a PDF file front to back, with no byte changed once written. Bytes gather in buffer_ and
 * go to out_ in large pieces, while offsets_ notes where each object starts. Objects 1 to 4 have
 * fixed numbers, so a page can point to the page tree and the resources long before finish writes
 * them. The constructor writes the header, addPage one page per call, and finish the fonts, the
 * shared objects and the cross-reference table. A failed write is kept in failed_ and shows in
 * what finish returns.
 */
#include "pdf_document.h"

#include <zlib.h>

#include <cstdio>

#include "pdf_syntax.h"

namespace quorvel::sheet {
namespace {

// The objects every document has, by number.
constexpr int catalogObject = 1, pageTreeObject = 2, resourcesObject = 3, infoObject = 4;

// The file's writes go out in pieces of about this size.
constexpr std::size_t bufferSize = std::size_t(256) << 10;

std::string deflated(std::string_view bytes) {
    // The bound covers even bytes that do not shrink, so one call is enough; compress2 then sets
    // size to the length it used.
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::bad_alloc();  // zlib fails only for want of memory here
    out.resize(size);
    return out;
}

// A character in UTF-16, big-endian, as hexadecimal digits.
void appendUtf16(std::string& out, char32_t c) {
    if (c < 0x10000) return appendHex4(out, unsigned(c));
    // Above U+FFFF a character takes two surrogates of ten bits each: U+1F600 leaves 0xF600, whose
    // upper bits 0x3D give D83D and lower bits 0x200 give DE00.
    c -= 0x10000;
    appendHex4(out, 0xD800 + unsigned(c >> 10));
    appendHex4(out, 0xDC00 + unsigned(c & 0x3FF));
}

// A subset's name begins with six capitals of its own (the same glyphs,
// the same name), so that a reader never takes it for the whole face.
std::string subsetTag(const std::vector<char32_t>& shown) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t g = 0; g < shown.size(); ++g)
        if (shown[g] != 0) hash = (hash ^ std::uint32_t(g)) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i, hash /= 26) tag += char('A' + hash % 26);
    return tag + '+';
}

// Where the glyphs come from the page's codes: a code is its glyph.
constexpr std::string_view toUnicodeStart =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
constexpr std::string_view toUnicodeEnd =
    "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

}  // namespace

std::string storedPage(std::string_view content) {
    return deflated(content);
}

// The four fixed objects have their places in offsets_ from the start, so startObject hands out 5
// first; 2 and 3 stay at 0 until finish writes them.
PdfDocument::PdfDocument(Write out, std::string_view creator)
    : out_(std::move(out)), offsets_(infoObject, 0) {
    // Binary bytes in the comment tell a reader the file is not text.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Bytes handed on plus bytes still waiting give the place in the file, read before the
    // object's own bytes are added.
    offsets_[catalogObject - 1] = written_ + buffer_.size();
    write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    offsets_[infoObject - 1] = written_ + buffer_.size();
    std::string info = "4 0 obj\n<< /Creator <FEFF";
    for (std::size_t i = 0; i < creator.size();) {
        // The program's name, from UTF-8.
        const unsigned char lead = std::uint8_t(creator[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the lead byte's own bits: for C3 A9, C3 & 1F gives 3, and the loop makes 3 << 6 |
        // 29 = E9. A character cut short by the end of the name uses the bytes there are.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + std::size_t(k) < creator.size(); ++k)
            c = c << 6 | (std::uint8_t(creator[i + std::size_t(k)]) & 0x3F);
        appendUtf16(info, c);
        i += std::size_t(length);
    }
    info += "> >>\nendobj\n";
    write(info);
}

int PdfDocument::startObject() {
    offsets_.push_back(written_ + buffer_.size());
    const int number = int(offsets_.size());
    write(std::to_string(number) + " 0 obj\n");
    return number;
}

void PdfDocument::writeStream(std::string_view dictionary, std::string_view bytes) {
    // Length counts the stored bytes alone, not the line break before endstream.
    write("<< /Length " + std::to_string(bytes.size()) + " " + std::string(dictionary) +
          " >>\nstream\n");
    write(bytes);
    write("\nendstream\nendobj\n");
}

void PdfDocument::addPage(std::string_view stored) {
    // Two objects a page: the first page's content is 5 and the page itself 6, and only the latter
    // goes into the page tree.
    const int content = startObject();
    writeStream("/Filter /FlateDecode", stored);
    pageObjects_.push_back(startObject());
    write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(pdfPageWidth) + " " +
          std::to_string(pdfPageHeight) + "] /Resources 3 0 R /Contents " +
          std::to_string(content) + " 0 R >>\nendobj\n");
}

void PdfDocument::writeFace(const PdfFaces::Face& face, const std::vector<char32_t>& shown,
                            int fontObject) {
    std::vector<bool> used(shown.size());
    for (std::size_t g = 0; g < shown.size(); ++g) used[g] = shown[g] != 0;
    const std::string name = subsetTag(shown) + face.name;
    const FaceMetrics& metrics = face.metrics;
    // Font units to whole thousandths of the em, cut toward zero: 1229 units of 2048 give 600. An
    // em of 0 gives 0 instead of a division by zero.
    const auto inThousandths = [&](int units) {
        return std::to_string(metrics.unitsPerEm > 0 ? units * 1000 / metrics.unitsPerEm : 0);
    };

    // Numbers given out ahead, as the objects name one another before they are written. They hold
    // only if fontObject is the next free number and the startObject calls below keep this order.
    const int cidFont = fontObject + 1, descriptor = fontObject + 2, file = fontObject + 3,
              toUnicode = fontObject + 4;
    startObject();
    write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
          " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cidFont) +
          " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>\nendobj\n");

    std::string widths;
    for (std::size_t g = 0; g < shown.size(); ++g) {
        // A glyph without an advance in the metrics gets no entry, so a reader takes the default
        // width for it.
        if (shown[g] == 0 || g >= metrics.advances.size()) continue;
        widths += std::to_string(g) + " [" + inThousandths(metrics.advances[g]) + "] ";
    }
    startObject();
    write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
          " /FontDescriptor " +
          std::to_string(descriptor) + " 0 R /CIDToGIDMap /Identity /W [" + widths +
          "] >>\nendobj\n");

    // A face whose tables do not read is named, not embedded: a reader
    // shows its own in its place.
    const std::string subset = trueTypeSubset(face.tables, used);
    const std::string embedded =
        subset.empty() ? "" : " /FontFile2 " + std::to_string(file) + " 0 R";
    startObject();
    write("<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [" +
          inThousandths(metrics.xMin) + " " + inThousandths(metrics.yMin) + " " +
          inThousandths(metrics.xMax) + " " + inThousandths(metrics.yMax) +
          "] /ItalicAngle 0 /Ascent " + inThousandths(metrics.ascent) + " /Descent " +
          inThousandths(metrics.descent) + " /CapHeight " + inThousandths(metrics.ascent) +
          " /StemV 80" + embedded + " >>\nendobj\n");

    // Written even for an empty subset, which the descriptor then does not name: leaving it out
    // would shift the number promised to the ToUnicode map.
    startObject();
    writeStream("/Filter /FlateDecode /Length1 " + std::to_string(subset.size()), deflated(subset));

    std::string cmap(toUnicodeStart);
    std::vector<std::string> pairs;
    for (std::size_t g = 0; g < shown.size(); ++g) {
        if (shown[g] == 0) continue;
        std::string& pair = pairs.emplace_back(1, '<');
        appendHex4(pair, unsigned(g));
        pair += "> <";
        appendUtf16(pair, shown[g]);
        pair += ">\n";
    }
    // A CMap block may hold at most 100 entries, so 250 pairs go out as blocks of 100, 100 and 50.
    for (std::size_t from = 0; from < pairs.size(); from += 100) {
        const std::size_t to = std::min(pairs.size(), from + 100);
        cmap += std::to_string(to - from) + " beginbfchar\n";
        for (std::size_t i = from; i < to; ++i) cmap += pairs[i];
        cmap += "endbfchar\n";
    }
    cmap += toUnicodeEnd;
    startObject();
    writeStream("/Filter /FlateDecode", deflated(cmap));
}

bool PdfDocument::finish(const PdfFaces& faces, const GlyphsShown& shown) {
    std::string fonts;
    for (int number = 0; number < faces.count(); ++number) {
        const int fontObject = int(offsets_.size()) + 1;
        static const std::vector<char32_t> none;
        // A face without a glyph list still gets its font objects, so that each /F number stays
        // the face's own.
        writeFace(faces.face(number),
                  std::size_t(number) < shown.size() ? shown[std::size_t(number)] : none,
                  fontObject);
        fonts += "/F" + std::to_string(number) + " " + std::to_string(fontObject) + " 0 R ";
    }
    offsets_[resourcesObject - 1] = written_ + buffer_.size();
    write("3 0 obj\n<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>\nendobj\n");

    offsets_[pageTreeObject - 1] = written_ + buffer_.size();
    std::string kids;
    for (const int page : pageObjects_) kids += std::to_string(page) + " 0 R ";
    write("2 0 obj\n<< /Type /Pages /Count " + std::to_string(pageObjects_.size()) + " /Kids [" +
          kids + "] >>\nendobj\n");

    const std::uint64_t table = written_ + buffer_.size();
    write("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
    for (const std::uint64_t offset : offsets_) {
        char entry[24];
        // Readers find an entry by its number, so each takes 20 bytes, the space and line break at
        // its end included.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offset));
        write(entry);
    }
    write("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) +
          " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n");
    return flush();
}

void PdfDocument::write(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= bufferSize) flush();
}

bool PdfDocument::flush() {
    // After the first failure out_ is not called again, but written_ still grows and the buffer
    // still empties, so later calls run on without piling up bytes.
    if (!failed_ && !buffer_.empty() && !out_(buffer_)) failed_ = true;
    written_ += buffer_.size();
    buffer_.clear();
    return !failed_;
}

}  // namespace quorvel::sheet
