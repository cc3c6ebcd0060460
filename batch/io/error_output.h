#pragma once

// Where the scorer's lines for the user go.

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel::batch {

// Where the scorer's lines for the user go (standard error, say). Lines
// arrive in pieces, so that a line can be written even when memory has run
// out; an output that needs memory of its own should make room beforehand.
// The front end names itself: each line begins with its prefix (a
// program's "name: ", nothing in a page that shows the lines itself).
class ErrorOutput {
   public:
    explicit ErrorOutput(std::string_view prefix = {}) : prefix_(prefix) {}
    virtual ~ErrorOutput() = default;
    virtual void write(std::string_view text) = 0;

    // One line of those pieces, with its line end.
    void line(std::initializer_list<std::string_view> pieces) {
        write(prefix_);
        for (const std::string_view piece : pieces) write(piece);
        write("\n");
    }

   private:
    std::string_view prefix_;
};

// The lines collected in memory.
class StringErrors : public ErrorOutput {
   public:
    using ErrorOutput::ErrorOutput;
    void write(std::string_view text) override { text_.append(text); }
    const std::string& str() const { return text_; }

   private:
    std::string text_;
};

}  // namespace quorvel::batch
