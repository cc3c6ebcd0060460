#pragma once

// Recorded pages joined into one PDF file, the faces they show embedded
// once, at the end.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_page_recorder.h"

namespace quorvel::sheet {

// A page's content stream as the file stores it (deflated); made on any
// thread, so that the pages of a long document are deflated on several.
std::string storedPage(std::string_view content);

class PdfDocument {
   public:
    // Writes its bytes with out (false when they could not be: the
    // writer says why); creator names the program.
    using Write = std::function<bool(std::string_view bytes)>;
    PdfDocument(Write out, std::string_view creator);

    // The next page, as storedPage made it.
    void addPage(std::string_view stored);

    // Ends the file: the faces with the glyphs shown, the page tree, the
    // cross-reference table. False if anything could not be written.
    bool finish(const PdfFaces& faces, const GlyphsShown& shown);

   private:
    int startObject();
    // The stream of the object just started, and the object's end.
    void writeStream(std::string_view dictionary, std::string_view bytes);
    void writeFace(const PdfFaces::Face& face, const std::vector<char32_t>& shown, int fontObject);
    void write(std::string_view bytes);
    bool flush();

    Write out_;
    std::string buffer_;
    std::uint64_t written_ = 0;  // bytes before the buffer's
    bool failed_ = false;
    std::vector<std::uint64_t> offsets_;  // by object, from 1
    std::vector<int> pageObjects_;
};

}  // namespace quorvel::sheet
