// XML parsed in pieces, on the markup splitter, into XML events; what is not
// well-formed is refused with the line it is on.

#include "xml_markup_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "xml_markup.h"

namespace quorvel::batch {
namespace {

constexpr std::string_view xmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether text is UTF-8 throughout, each sequence its shortest form and no
// surrogate, as XML text must be.
bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (length == 0 || byte > 0xF4 || at + length > text.size()) return false;
        unsigned long code = byte & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        at += length;
    }
    return true;
}

// Where text may be cut without splitting a UTF-8 sequence: before the
// lead byte of an unfinished one at its end.
std::size_t wholeCharactersEnd(std::string_view text) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

// Appends text with its line ends as XML gives them: CR LF and a lone CR are LF.
void appendLineEnds(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r') {
            out += '\n';
            if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
        } else {
            out += text[at];
        }
    }
}

// A name as XML allows it for an element or attribute here: not empty, not
// beginning with a digit, '-' or '.', with at most one colon inside.
bool isName(std::string_view name) {
    if (name.empty() || name.front() == ':' || name.back() == ':' ||
        std::count(name.begin(), name.end(), ':') > 1)
        return false;
    const char first = name.front();
    if ((first >= '0' && first <= '9') || first == '-' || first == '.') return false;
    return name.find_first_of("\"'=<>&/!?;,()[]{}|^`\\*+%$#@~") == std::string_view::npos;
}

}  // namespace

class XmlMarkupParser::Events : public MarkupHandler {
   public:
    explicit Events(XmlHandler& handler) : handler_(handler), splitter_(*this) {}

    bool feed(std::string_view piece, bool last) {
        if (stopped()) return false;
        if (!splitter_.feed(piece)) {
            fail("тег длиннее " + std::to_string(MarkupSplitter::tagLimit >> 20) + " МиБ");
            return false;
        }
        if (last && !stopped()) {
            splitter_.finish();
            deliver(true);
            if (!stopped() && !rootSeen_) fail("нет корневого элемента");
            if (!stopped() && !open_.empty())
                fail("документ оборван: не закрыт элемент «" + open_.back() + "»");
        }
        return !stopped();
    }

    void markup(MarkupKind kind, std::string_view bytes) override {
        if (stopped()) return;
        if (kind == MarkupKind::Text) {
            pending_ += bytes;
            deliver(false);
        } else {
            deliver(true);
            if (!stopped()) {
                if (!isUtf8(bytes)) {
                    fail("байты не в UTF-8");
                } else if (kind == MarkupKind::EndTag) {
                    endTag(bytes);
                } else if (kind == MarkupKind::Other) {
                    other(bytes);
                } else {
                    startTag(bytes, kind == MarkupKind::EmptyTag);
                }
            }
        }
        line_ += std::size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    }

    std::string error;

   private:
    bool stopped() const { return !error.empty() || handler_.wantsNoMore(); }
    void fail(const std::string& why) {
        if (error.empty()) error = "строка " + std::to_string(line_ + 1) + ": " + why;
    }

    // The text held, handed on but for what may continue in the next piece:
    // a reference, a UTF-8 sequence or a CR begun at its end.
    void deliver(bool whole) {
        std::size_t cut = pending_.size();
        if (!whole) {
            const std::size_t amp = pending_.rfind('&');
            if (amp != std::string::npos && pending_.find(';', amp) == std::string::npos) {
                if (pending_.size() - amp > 32) return fail("неверная ссылка «&…»");
                cut = amp;
            }
            cut = wholeCharactersEnd(std::string_view(pending_).substr(0, cut));
            if (cut > 0 && pending_[cut - 1] == '\r') --cut;
        }
        if (cut == 0) return;
        const std::string_view raw = std::string_view(pending_).substr(0, cut);
        if (raw.find('<') != std::string_view::npos) {
            fail("незакрытый тег");
        } else if (!isUtf8(raw)) {
            fail("байты не в UTF-8");
        } else {
            text_.clear();
            appendLineEnds(text_, raw);
            std::string expanded;
            if (!expandReferences(text_, false, expanded)) {
                fail("неверная ссылка в тексте");
            } else if (open_.empty()) {
                if (std::any_of(expanded.begin(), expanded.end(),
                                [](char c) { return !isSpace(c); }))
                    fail("текст вне корневого элемента");
            } else {
                handler_.text(expanded);
            }
        }
        pending_.erase(0, cut);
    }

    // The event name of a qualified name: "namespace local", or the local
    // name alone; attributes take no default namespace. A name is resolved
    // once for as long as the namespaces in scope stay the same (a sheet
    // names a handful of elements a million times) and kept in a slot of
    // its own, never overwritten by another name of the same tag, so that
    // the views given out stay valid until the next tag.
    std::optional<std::string_view> resolve(std::string_view qualified, bool element) {
        if (resolvedIn_ != scope_.changes()) {
            for (Resolved& slot : resolved_) slot.filled = false;
            resolvedIn_ = scope_.changes();
        }
        std::uint32_t hash = element ? 2166136261u : 84696351u;
        for (const char c : qualified) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        Resolved& slot = resolved_[hash % resolved_.size()];
        if (slot.filled && slot.element == element && slot.qualified == qualified) {
            slot.tag = tag_;
            return slot.name;
        }
        const std::string_view prefix = prefixOf(qualified);
        const std::string_view uri =
            prefix == "xml"
                ? xmlNamespace
                : (prefix.empty() && !element ? std::string_view() : scope_.uriOf(prefix));
        if (!prefix.empty() && uri.empty()) {
            fail("префикс «" + std::string(prefix) + "» не объявлен");
            return std::nullopt;
        }
        std::string& name = slot.filled && slot.tag == tag_ ? unkept_.emplace_back() : slot.name;
        name.clear();
        if (!uri.empty()) name.append(uri).append(" ");
        name.append(localOf(qualified));
        if (&name == &slot.name) {
            slot.qualified.assign(qualified);
            slot.element = element;
            slot.filled = true;
            slot.tag = tag_;
        }
        return name;
    }

    // A new tag: the names the last one was given may be taken back.
    void nextTag() {
        ++tag_;
        unkept_.clear();
    }

    void startTag(std::string_view tag, bool empty) {
        const std::string_view qualified = tagName(tag);
        if (!isName(qualified)) return fail("неверное имя элемента");
        if (open_.empty() && rootSeen_) return fail("второй корневой элемент");
        // The attributes as the editor reads them, each checked: nothing
        // but blanks left between and after them.
        raw_.clear();
        const std::string_view inside = tag.substr(0, tag.size() - (empty ? 2 : 1));
        for (std::size_t at = 1 + qualified.size();;) {
            const std::size_t before = at;
            const std::optional<RawAttribute> attribute = Attributes::next(inside, at);
            if (!attribute) {
                if (!std::all_of(inside.begin() + std::ptrdiff_t(before), inside.end(), isSpace))
                    return fail("неверный атрибут");
                break;
            }
            if (!isSpace(inside[before])) return fail("нет пробела между атрибутами");
            const auto [name, value, _] = *attribute;
            if (!isName(name)) return fail("неверный атрибут");
            if (value.find('<') != std::string_view::npos) return fail("знак < в атрибуте");
            for (const auto& [seen, _] : raw_)
                if (seen == name) return fail("атрибут «" + std::string(name) + "» повторён");
            raw_.emplace_back(name, value);
        }
        ++depth_;
        scope_.open(tag, depth_);
        nextTag();
        const std::optional<std::string_view> element = resolve(qualified, true);
        if (!element) return;
        // Each value expanded into a string kept from tag to tag, so that
        // its room is made once.
        if (values_.size() < raw_.size()) values_.resize(raw_.size());
        attributes_.clear();
        for (const auto& [name, value] : raw_) {
            if (name == "xmlns" || name.starts_with("xmlns:")) continue;
            const std::optional<std::string_view> resolvedName = resolve(name, false);
            if (!resolvedName) return;
            std::string& expanded = values_[attributes_.size()];
            expanded.clear();
            if (!expandReferences(value, true, expanded)) return fail("неверная ссылка в атрибуте");
            attributes_.push_back({*resolvedName, expanded});
        }
        rootSeen_ = true;
        open_.emplace_back(qualified);
        handler_.startElement(*element, attributes_);
        if (empty && !stopped()) close(*element);
    }

    void endTag(std::string_view tag) {
        const std::string_view qualified = tagName(tag);
        const std::string_view rest =
            tag.substr(2 + qualified.size(), tag.size() - 3 - qualified.size());
        if (!std::all_of(rest.begin(), rest.end(), isSpace))
            return fail("неверный закрывающий тег");
        if (open_.empty() || open_.back() != qualified)
            return fail("закрывающий тег «" + std::string(qualified) + "» не к месту");
        nextTag();
        if (const std::optional<std::string_view> element = resolve(qualified, true))
            close(*element);
    }

    void close(std::string_view element) {
        handler_.endElement(element);
        open_.pop_back();
        scope_.closeTo(--depth_);
    }

    void other(std::string_view bytes) {
        if (bytes.starts_with("<!--") || bytes.starts_with("<?")) return;
        if (bytes.starts_with("<![CDATA[")) {
            if (open_.empty()) return fail("текст вне корневого элемента");
            std::string text;
            appendLineEnds(text, bytes.substr(9, bytes.size() - 12));
            handler_.text(text);
            return;
        }
        fail(bytes.starts_with("<!DOCTYPE") ? "объявление DOCTYPE" : "неверная разметка");
    }

    XmlHandler& handler_;
    MarkupSplitter splitter_;
    NamespaceScope scope_;
    std::vector<std::string> open_;  // the elements open, by qualified name
    int depth_ = 0;
    bool rootSeen_ = false;
    std::size_t line_ = 0;
    std::string pending_, text_;
    std::vector<std::pair<std::string_view, std::string_view>> raw_;
    std::vector<std::string> values_;
    std::vector<XmlAttribute> attributes_;
    // The names resolved in the scope as it stood after resolvedIn_
    // changes, each in the slot its hash gives; tag: the last tag given it.
    struct Resolved {
        std::string qualified, name;
        bool element = false, filled = false;
        std::size_t tag = 0;
    };
    std::array<Resolved, 64> resolved_;
    std::size_t resolvedIn_ = 0;
    std::size_t tag_ = 0;
    std::deque<std::string> unkept_;  // the names of this tag whose slots it already uses
};

XmlMarkupParser::XmlMarkupParser(XmlHandler& handler)
    : events_(std::make_unique<Events>(handler)) {}

XmlMarkupParser::~XmlMarkupParser() = default;

bool XmlMarkupParser::feed(std::string_view piece, bool last) {
    return events_->feed(piece, last);
}

const std::string& XmlMarkupParser::error() const {
    return events_->error;
}

}  // namespace quorvel::batch
