#pragma once

// A workbook held in memory as its parts' XML, parsed as the command line
// parses a book's parts (in two pieces, to cross a piece's end), and a
// scored book collected in memory: for the tests and the fuzz target.

#include <map>
#include <string>
#include <vector>

#include "score_workbook.h"
#include "xml_stream_parser.h"

namespace quorvel::batch {

class MemoryBook : public WorkbookArchive {
   public:
    explicit MemoryBook(std::map<std::string, std::string> parts) : parts_(std::move(parts)) {}
    std::vector<std::string> entries() override {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : parts_) names.push_back(name);
        return names;
    }
    bool parse(const std::string& path, XmlHandler& handler) override {
        const auto part = parts_.find(path);
        if (part == parts_.end()) return false;
        XmlStreamParser parser(handler);
        const std::string_view bytes = part->second;
        const std::size_t cut = bytes.size() / 3;
        if (parser.feed(bytes.substr(0, cut), false)) parser.feed(bytes.substr(cut), true);
        if (!parser.error().empty()) problem_ = malformedXml(path, parser.error());
        return true;
    }

   private:
    std::map<std::string, std::string> parts_;
};

class MemoryBookOutput : public WorkbookOutput, public ByteSink {
   public:
    ByteSink& sheetPart() override { return *this; }
    bool write(std::string_view bytes) override {
        sheet.append(bytes);
        return true;
    }
    std::string write(const std::vector<ArchivePart>& parts) override {
        for (const ArchivePart& part : parts) book[part.path] = part.sheet ? sheet : part.bytes;
        return {};
    }
    std::string sheet;                        // the sheet's part as it was written
    std::map<std::string, std::string> book;  // every part of the book written
};

}  // namespace quorvel::batch
