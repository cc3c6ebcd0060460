#pragma once

// XML cut into its tags and text with every byte kept as it stands: what a
// part edited in place is copied through, a piece at a time. It checks
// nothing a parser checks (the part is parsed as well); it only finds
// where each tag, comment or text begins and ends.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::batch {

enum class MarkupKind { Text, StartTag, EmptyTag, EndTag, Other };

// Takes each piece of markup in document order. Text may come in several
// pieces; a tag, a comment or an instruction always comes whole.
class MarkupHandler {
   public:
    virtual ~MarkupHandler() = default;
    virtual void markup(MarkupKind kind, std::string_view bytes) = 0;
};

class MarkupSplitter {
   public:
    explicit MarkupSplitter(MarkupHandler& handler) : handler_(handler) {}
    // The bytes of the part, in pieces as they come. False once a single
    // tag grows past tagLimit (no book writes one so long).
    bool feed(std::string_view piece);
    // At the part's end: whatever is left, as text.
    void finish();

    static constexpr std::size_t tagLimit = std::size_t(64) << 20;

   private:
    // The end of the markup that begins held, or npos where it has none yet.
    std::size_t markupEnd(std::string_view held);
    // Hands on the text and whole markup that bytes begin with; how many
    // bytes that is (all but an unfinished markup at their end).
    std::size_t split(std::string_view bytes);
    void emit(std::string_view markup);

    MarkupHandler& handler_;
    std::string held_;         // an unfinished tag, from its '<'
    std::size_t scanned_ = 0;  // how far into it the end was looked for
    char quote_ = 0;           // the quote scanned_ stands in, if any
};

// A tag's qualified name: "table:table-row" in "<table:table-row ...>".
std::string_view tagName(std::string_view tag);
// The prefix of a qualified name ("table"), empty for none.
std::string_view prefixOf(std::string_view qualified);
std::string_view localOf(std::string_view qualified);

// An attribute as it stands in a tag: its qualified name, its value as
// written (entities not expanded), and all of it, «name="value"».
struct RawAttribute {
    std::string_view name;
    std::string_view value;
    std::string_view whole;
};
// A tag's attributes, read one by one as they are walked (no list is made:
// an edited sheet asks this of every cell).
class Attributes {
   public:
    Attributes(std::string_view tag, std::size_t from) : tag_(tag), from_(from) {}
    class Iterator {
       public:
        Iterator(std::string_view tag, std::size_t at) : tag_(tag), at_(at) { ++*this; }
        Iterator() = default;
        const RawAttribute& operator*() const { return *current_; }
        const RawAttribute* operator->() const { return &*current_; }
        Iterator& operator++() {
            current_ = next(tag_, at_);
            return *this;
        }
        bool operator!=(const Iterator& other) const {
            return current_.has_value() != other.current_.has_value();
        }

       private:
        std::string_view tag_;
        std::size_t at_ = 0;
        std::optional<RawAttribute> current_;
    };
    Iterator begin() const { return {tag_, from_}; }
    Iterator end() const { return {}; }
    // The attribute that begins at or after at (which it moves past), if any.
    static std::optional<RawAttribute> next(std::string_view tag, std::size_t& at);

   private:
    std::string_view tag_;
    std::size_t from_;
};
Attributes rawAttributes(std::string_view tag);

// Appends raw with its entity and character references expanded (and, in
// an attribute, its literal white space made spaces, as XML reads it);
// false at a reference XML does not know or a character it does not allow.
bool expandReferences(std::string_view raw, bool attribute, std::string& out);
// An attribute value so expanded; as it stands where it cannot be.
std::string expandedValue(std::string_view raw);

// The tag with that attribute given the value (written as it stands),
// added before the tag's end where it had none; or, with no value, removed.
std::string withAttribute(std::string_view tag, std::string_view name,
                          std::optional<std::string_view> value);

// The namespaces in scope, by prefix, as the tags declare them.
class NamespaceScope {
   public:
    // The tag at that depth (from 1) opens: its declarations come in.
    void open(std::string_view tag, int depth);
    // Every element deeper than depth has closed.
    void closeTo(int depth);
    bool empty() const { return bindings_.empty(); }
    // How often a declaration has come in or gone: the same count, the same scope.
    std::size_t changes() const { return changes_; }
    // The namespace of a prefix ("" for the default one), or "".
    std::string_view uriOf(std::string_view prefix) const;
    // The prefix bound to a namespace, or nothing; named, for an attribute.
    std::optional<std::string_view> prefixFor(std::string_view uri, bool named = false) const;
    // Whether a qualified name (of an element: attributes take no default
    // namespace) is that local name in that namespace.
    bool names(std::string_view qualified, std::string_view uri, std::string_view local,
               bool element = true) const;

   private:
    struct Binding {
        int depth;
        std::string prefix, uri;
    };
    std::vector<Binding> bindings_;
    std::size_t changes_ = 0;
};

}  // namespace quorvel::batch
