// Table text read and written in its own encoding, a block at a time.

#include "text_stream.h"

namespace quorvel::batch {
namespace {

constexpr std::size_t readSize = std::size_t(1) << 18;
// Enough of the start to tell UTF-8 from Windows-1251: the header and the
// first rows, where the sex column's letters stand.
constexpr std::size_t sniffSize = 1 << 20;

}  // namespace

TextInput::TextInput(ByteSource& source)
    : source_(source), sniffed_(readHead()), decoder_(Transcoder::toUtf8(sniffed_.encoding)) {}

Sniffed TextInput::readHead() {
    while (pendingBytes_.size() < sniffSize && readBlock(pendingBytes_)) {
    }
    Sniffed sniffed = sniff(pendingBytes_);
    pendingBytes_.erase(0, sniffed.byteOrderMark);
    return sniffed;
}

bool TextInput::readBlock(std::string& bytes) {
    if (sourceEnded_) return false;
    const std::size_t before = bytes.size();
    bytes.resize(before + readSize);
    const std::ptrdiff_t got = source_.read(bytes.data() + before, readSize);
    bytes.resize(before + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0) {
        sourceEnded_ = true;
        if (got < 0) failure_ = source_.error();
    }
    return got > 0;
}

bool TextInput::nextBlock(std::string& out) {
    const std::size_t before = out.size();
    // UTF-8 needs no decoding: once the head is used up it is read straight into out.
    if (decoder_.passesThrough() && pendingBytes_.empty()) return readBlock(out);
    while (out.size() == before) {
        if (pendingBytes_.empty() && !readBlock(pendingBytes_)) {
            decoder_.convert({}, out, true);  // what a cut-off sequence leaves
            return out.size() > before;
        }
        decoder_.convert(pendingBytes_, out, false);
        pendingBytes_.clear();
    }
    return true;
}

TextOutput::TextOutput(ByteSink& sink, Encoding encoding)
    : sink_(sink), encoder_(Transcoder::fromUtf8(encoding)) {
    encoded_ = byteOrderMark(encoding);
}

bool TextOutput::flush() {
    if (failed_) return false;
    encoder_.convert(text_, encoded_, false);
    text_.clear();
    if (!encoded_.empty() && !sink_.write(encoded_)) failed_ = true;
    encoded_.clear();
    if (failed_) return false;
    sink_.sentBefore(sentLine_ = heldLine_);
    return true;
}

}  // namespace quorvel::batch
