#pragma once

// An XML part as the workbook readers see it: elements, attributes and text, as events.

#include <span>
#include <string>
#include <string_view>

namespace quorvel::batch {

// An element's or attribute's name as "namespace local" (one space between),
// or the local name alone for one without a namespace.
struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

// What a parser of an XML document reports, in document order: the
// command line's parser and the page's DOM walk report the same events.
class XmlHandler {
   public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view text) = 0;
    // Set once the handler wants no more of the document because it is
    // wrong: why.
    const std::string& problem() const { return problem_; }
    // Whether the parser should stop: a problem, or the handler has what it needs.
    bool wantsNoMore() const { return stop_ || !problem_.empty(); }

    // What every parser calls for an element, the command line's and the
    // page's alike: one limit of nesting for both, past which the part is
    // refused (no book nests its elements more than a few levels).
    void startElement(std::string_view name, std::span<const XmlAttribute> attributes) {
        if (++depth_ > xmlDepthLimit) {
            problem_ = nestedTooDeep();
            return;
        }
        start(name, attributes);
    }
    void endElement(std::string_view name) {
        --depth_;
        end(name);
    }
    static constexpr int xmlDepthLimit = 256;
    static std::string nestedTooDeep() {
        return "книга повреждена: элементы XML вложены глубже " + std::to_string(xmlDepthLimit) +
               " уровней";
    }

   protected:
    std::string problem_;
    bool stop_ = false;

   private:
    int depth_ = 0;
};

// The local part of such a name, and its namespace.
inline std::string_view localName(std::string_view name) {
    const auto space = name.rfind(' ');
    return space == std::string_view::npos ? name : name.substr(space + 1);
}
inline std::string_view namespaceOf(std::string_view name) {
    const auto space = name.rfind(' ');
    return space == std::string_view::npos ? std::string_view() : name.substr(0, space);
}

// The value of the attribute of that local name (in that namespace, when
// one is given), or nothing.
inline std::string_view attribute(std::span<const XmlAttribute> attributes, std::string_view local,
                                  std::string_view ns = {}) {
    for (const XmlAttribute& attribute : attributes) {
        if (localName(attribute.name) == local && (ns.empty() || namespaceOf(attribute.name) == ns))
            return attribute.value;
    }
    return {};
}

}  // namespace quorvel::batch
