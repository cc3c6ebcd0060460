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
    bool parse(const std::string& path, XmlHandler& handler, ByteSink* copy) override {
        const auto part = parts_.find(path);
        if (part == parts_.end()) return false;
        XmlStreamParser parser(handler);
        const std::string_view bytes = part->second;
        const std::size_t cut = bytes.size() / 3;
        const std::string_view pieces[] = {bytes.substr(0, cut), bytes.substr(cut)};
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string_view piece = pieces[i];
            if (!parser.feed(piece, i == 1)) break;
            if (copy && !copy->write(piece)) {
                problem_ = copy->error();
                break;
            }
        }
        if (!parser.error().empty()) problem_ = malformedXml(path, parser.error());
        return true;
    }
    bool read(const std::string& path, ByteSink& sink) override {
        const auto part = parts_.find(path);
        if (part == parts_.end()) return false;
        // In pieces of seven bytes: every tag crosses a piece's end somewhere.
        const std::string_view bytes = part->second;
        for (std::size_t at = 0; at < bytes.size(); at += 7) {
            if (!sink.write(bytes.substr(at, 7))) break;
        }
        return true;
    }

    const std::map<std::string, std::string>& parts() const { return parts_; }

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
    std::string write(const std::vector<std::string>& entries,
                      const std::string& sheetPath) override {
        for (const std::string& entry : entries)
            book[entry] = entry == sheetPath ? sheet : read.at(entry);
        return {};
    }
    explicit MemoryBookOutput(const std::map<std::string, std::string>& read) : read(read) {}
    const std::map<std::string, std::string>& read;  // the book scored
    std::string sheet;                               // the sheet's part as it was written
    std::map<std::string, std::string> book;         // every part of the book written
};

}  // namespace quorvel::batch
