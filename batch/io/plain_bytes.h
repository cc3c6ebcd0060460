#pragma once

// Values written as plain bytes and read back, for handing them from one
// copy of the program to another on the same machine (the page's workers):
// numbers in the machine's own form, texts after their length.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvel::batch {

class PlainBytesOut {
   public:
    explicit PlainBytesOut(std::string& bytes) : bytes_(bytes) {}
    void number(std::uint64_t value) { raw(value); }
    void real(double value) { raw(std::bit_cast<std::uint64_t>(value)); }
    void text(std::string_view value) {
        number(value.size());
        bytes_.append(value);
    }

   private:
    void raw(std::uint64_t value) {
        char cells[sizeof value];
        std::memcpy(cells, &value, sizeof value);
        bytes_.append(cells, sizeof value);
    }
    std::string& bytes_;
};

// Reads what PlainBytesOut wrote; past the end of the bytes every value
// is 0 or empty and ok() says false, so that bytes cut short or made
// elsewhere are refused rather than read beyond.
class PlainBytesIn {
   public:
    explicit PlainBytesIn(std::string_view bytes) : rest_(bytes) {}
    std::uint64_t number() {
        std::uint64_t value = 0;
        if (rest_.size() < sizeof value) return fault();
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    double real() { return std::bit_cast<double>(number()); }
    // A count of things still to be read, each of at least `least` bytes:
    // none where the bytes left could not hold so many.
    std::uint64_t count(std::size_t least = 1) {
        const std::uint64_t value = number();
        return value > rest_.size() / least ? fault() : value;
    }
    std::string_view text() {
        const std::uint64_t length = count();
        const std::string_view value = rest_.substr(0, length);
        rest_.remove_prefix(value.size());
        return value;
    }
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && rest_.empty(); }

   private:
    std::uint64_t fault() {
        ok_ = false;
        rest_ = {};
        return 0;
    }
    std::string_view rest_;
    bool ok_ = true;
};

}  // namespace quorvel::batch
