#pragma once

// A table's text as UTF-8, whatever its encoding, read and written a block at a time.

#include <cstddef>
#include <string>

#include "byte_stream.h"
#include "text_encoding.h"

namespace quorvel::batch {

// The input as UTF-8 text, whatever its encoding, read a block at a time.
class TextInput {
   public:
    explicit TextInput(ByteSource& source);

    // What the first bytes say: the encoding, or why the input is refused.
    const Sniffed& sniffed() const { return sniffed_; }

    // Appends the next stretch of text to out; false at the end.
    bool nextBlock(std::string& out);

    // Set once a read has failed; the text ends there.
    const std::string& failure() const { return failure_; }

   private:
    bool readBlock(std::string& bytes);
    Sniffed readHead();

    // In this order: the head is read before the decoder is chosen.
    ByteSource& source_;
    bool sourceEnded_ = false;
    std::string failure_;
    std::string pendingBytes_;  // read, not yet decoded
    Sniffed sniffed_;
    Transcoder decoder_;
};

// The output, written as UTF-8 and sent on in the input's encoding in large
// blocks. Once a write has failed nothing more is sent.
class TextOutput {
   public:
    TextOutput(ByteSink& sink, Encoding encoding);

    // lineAfter, when known, is the input's line after the text's last
    // row, so that a failed write can say which rows were not sent.
    void append(std::string_view text, std::size_t lineAfter = 0) {
        if (text.size() >= blockSize && encoder_.passesThrough()) {
            // A large block of UTF-8 goes out as it is, without a copy.
            if (!flush()) return;
            if (!sink_.write(text)) {
                failed_ = true;
                return;
            }
            if (lineAfter > 0) sink_.sentBefore(heldLine_ = sentLine_ = lineAfter);
            return;
        }
        text_.append(text);
        if (lineAfter > 0) heldLine_ = lineAfter;
        if (text_.size() >= blockSize) flush();
    }
    // Sends everything written so far; false once a write has failed.
    bool flush();
    bool failed() const { return failed_; }
    // The input's first line whose rows were not all sent.
    std::size_t firstLineNotSent() const { return sentLine_; }
    const std::string& failure() const { return sink_.error(); }

   private:
    static constexpr std::size_t blockSize = 1 << 16;

    ByteSink& sink_;
    Transcoder encoder_;
    std::string text_;
    std::string encoded_;
    bool failed_ = false;
    std::size_t heldLine_ = 1, sentLine_ = 1;
};

}  // namespace quorvel::batch
