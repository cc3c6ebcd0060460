#pragma once

// quorvel-score's input as it is read: its first bytes looked at before the
// rest, and copied whole where a reader needs a file it can seek in.

#include <string>

#include "byte_stream.h"

namespace quorvel::score {

// The input's first bytes, read where they stand when it can be read at
// any place, and taken from it otherwise (a pipe): they are handed back by
// the source that reads it.
class PeekedSource : public batch::ByteSource {
   public:
    explicit PeekedSource(int fd);
    const std::string& head() const { return head_; }
    bool seekable() const { return seekable_; }
    std::ptrdiff_t read(char* buffer, std::size_t size) override;

   private:
    batch::FileSource file_;
    bool seekable_ = false;
    std::string head_, rest_;
};

// Copies everything source holds to sink, in large pieces.
enum class Copied { Whole, ReadFailed, WriteFailed };
Copied copyAll(batch::ByteSource& source, batch::ByteSink& sink);

// A whole input kept in an unnamed temporary file, open at its start; -1
// when it cannot be.
int keptInFile(PeekedSource& in);

// Copies a finished book from its temporary file to where it goes; false,
// with problem set, when it cannot.
bool copyBook(int from, int to, const std::string& toName, std::string& problem);

}  // namespace quorvel::score
