// XML cut into tags and text as it stands, and the little a tag is asked.

#include "xml_markup.h"

#include <algorithm>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::batch {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Writes the code as one to four bytes: 0x20AC becomes E2 82 AC. It checks nothing itself;
// expandReferences() lets through only characters XML allows.
void appendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Where the tag that text holds ends (just past its '>'), scanned from at,
// where it stands in quote (0 for none); npos where it does not end in
// text, quote then the quote its end stands in. Where SSE2 is there it
// looks at sixteen bytes a step and passes over the quoted values inside
// them at once, as a sheet's tags, read two or three times over, are most
// of its bytes.
std::size_t tagEnd(std::string_view text, std::size_t at, char& quote) {
    char in = quote;  // kept here, not through the reference, as it changes
    while (at < text.size()) {
        // Inside a value only the quote that opened it counts: a '>' or the other kind of quote is
        // plain data there. If the partner is not in text, the loop ends with in still set, and
        // the caller gets it back to resume with.
        if (in != 0) {
            const std::size_t close = text.find(in, at);
            if (close == std::string_view::npos) break;
            in = 0;
            at = close + 1;
            continue;
        }
#if defined(__SSE2__)
        if (text.size() - at >= 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            const auto marked = [&](char c) {
                return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
            };
            // Bit i of each mask stands for byte at + i, so the lowest set bit is the first mark
            // in the block.
            const unsigned ends = marked('>'), doubles = marked('"'), singles = marked('\'');
            // A quote with no partner in the block leaves the rest of the
            // block inside it: the scan goes on from the block's end.
            unsigned marks = ends | doubles | singles;
            // Goes through the marks in order. In `a="x>y" b>` the quote at 2 finds its partner at
            // 6, which clears bits 0 to 6 and with them the '>' at 4; the next mark is the '>' at
            // 9, so the tag ends at 10.
            while (marks != 0) {
                const unsigned first = unsigned(__builtin_ctz(marks));
                const unsigned bit = 1u << first;
                if ((ends & bit) != 0) {
                    quote = 0;
                    return at + first + 1;
                }
                // The mask drops the opening quote and all before it, leaving only later quotes of
                // the same kind; the lowest of them is its partner.
                const unsigned same =
                    ((doubles & bit) != 0 ? doubles : singles) & ~(bit | (bit - 1));
                if (same == 0) {
                    in = (doubles & bit) != 0 ? '"' : '\'';
                    break;
                }
                marks &= ~((2u << unsigned(__builtin_ctz(same))) - 1);
            }
            // Right even with a quote left open, as the rest of the block was just found to hold
            // no partner for it.
            at += 16;
            continue;
        }
#endif
        // Fewer than sixteen bytes are left here, or there is no SSE2. A quote goes back to the
        // outer loop, which looks for its partner.
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '>') {
                quote = 0;
                return at + 1;
            }
            if (c == '"' || c == '\'') {
                in = c;
                ++at;
                break;
            }
        }
    }
    quote = in;
    return std::string_view::npos;
}

}  // namespace

// Gives the length of the markup that held begins with, or npos while it is unfinished. scanned_
// and quote_ remember how far the last call got, so a longer held must begin with the same bytes;
// emit() resets them for the next markup.
std::size_t MarkupSplitter::markupEnd(std::string_view held) {
    const auto closedBy = [&](std::string_view opening, std::string_view closing) {
        // Starting past the opening keeps the two from sharing bytes: `<!-->` does not count as a
        // closed comment.
        const std::size_t from = std::max(opening.size(), scanned_);
        const std::size_t found = held.find(closing, from);
        if (found != std::string_view::npos) return found + closing.size();
        // A closing may be cut between pieces, so its length less one is looked at again: with 20
        // bytes held and "-->" sought, the next search starts at 18 and finds a "--" waiting
        // there.
        scanned_ = std::max(from, held.size() - std::min(held.size(), closing.size() - 1));
        return std::string_view::npos;
    };
    // Too short yet to say what kind of markup it is.
    constexpr std::string_view cdata = "<![CDATA[";
    if (held.size() < cdata.size() && held.starts_with("<!")) {
        if (std::string_view(cdata).starts_with(held) || std::string_view("<!--").starts_with(held))
            return std::string_view::npos;
    }
    if (held.starts_with("<!--")) return closedBy("<!--", "-->");
    if (held.starts_with(cdata)) return closedBy(cdata, "]]>");
    if (held.starts_with("<?")) return closedBy("<?", "?>");
    // Starts past the '<' at the earliest, or where the last call stopped, in the quote it stopped
    // in.
    const std::size_t end = tagEnd(held, std::max<std::size_t>(scanned_, 1), quote_);
    if (end != std::string_view::npos) return end;
    scanned_ = held.size();
    return std::string_view::npos;
}

// Hands on whatever is complete and returns how many bytes that took; the rest is one unfinished
// markup. Text goes out at once, even when it only stops at the piece's end, so one run of text
// may reach the handler in several parts.
std::size_t MarkupSplitter::split(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::string_view rest = bytes.substr(done);
        if (rest[0] != '<') {
            const std::size_t end = std::min(rest.find('<'), rest.size());
            handler_.markup(MarkupKind::Text, rest.substr(0, end));
            done += end;
            continue;
        }
        const std::size_t end = markupEnd(rest);
        if (end == std::string_view::npos) break;
        emit(rest.substr(0, end));
        done += end;
    }
    return done;
}

void MarkupSplitter::emit(std::string_view bytes) {
    MarkupKind kind = MarkupKind::StartTag;
    if (bytes.starts_with("<!") || bytes.starts_with("<?"))
        kind = MarkupKind::Other;
    else if (bytes.starts_with("</"))
        kind = MarkupKind::EndTag;
    else if (bytes.ends_with("/>"))
        kind = MarkupKind::EmptyTag;
    handler_.markup(kind, bytes);
    // The scan's state belongs to a single markup: left as it was, it would make the next one be
    // searched from the middle.
    scanned_ = 0;
    quote_ = 0;
}

bool MarkupSplitter::feed(std::string_view piece) {
    // An unfinished markup held from the pieces before: the piece's bytes
    // join it up to each '>' until it ends (every kind ends at one), so
    // that only what markup straddles pieces is ever copied.
    while (!held_.empty()) {
        if (piece.empty()) return true;
        // Without a '>' this takes the whole piece. With `<c r="A` held and `1"><v>` coming, it
        // takes three bytes, which complete `<c r="A1">`, and `<v>` is left for split(). A '>'
        // inside a quoted value ends nothing, and the loop goes on to the next.
        const std::size_t upTo = std::min(piece.find('>'), piece.size() - 1) + 1;
        held_.append(piece.substr(0, upTo));
        piece.remove_prefix(upTo);
        if (markupEnd(held_) != std::string_view::npos) {
            emit(held_);
            held_.clear();
        } else if (held_.size() > tagLimit) {
            return false;
        }
    }
    const std::size_t done = split(piece);
    // Only an unfinished markup is kept, once the piece is gone through.
    held_.assign(piece.substr(done));
    // False means that a single markup has outgrown tagLimit, however long the part itself is.
    return held_.size() <= tagLimit;
}

// Markup that never ended is handed on as text, so its bytes are not lost, and the splitter is
// ready for another document.
void MarkupSplitter::finish() {
    if (!held_.empty()) handler_.markup(MarkupKind::Text, held_);
    held_.clear();
    scanned_ = 0;
    quote_ = 0;
}

// The name as written, prefix included: "x:c" for `<x:c r="A1">`, "row" for `</row>`. The min
// calls keep substr within a tag too short to have a name.
std::string_view tagName(std::string_view tag) {
    std::size_t at = tag.starts_with("</") ? 2 : 1;
    std::size_t end = at;
    while (end < tag.size() && !isSpace(tag[end]) && tag[end] != '/' && tag[end] != '>') ++end;
    return tag.substr(std::min(at, tag.size()), end - std::min(at, end));
}

std::string_view prefixOf(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

std::string_view localOf(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Reads one attribute and leaves at just past its closing quote. From ` r="A1" s="2"` it gives the
// name r, the value A1 and the whole `r="A1"`, all views into tag with references unexpanded. A
// '/', a '>' or anything malformed ends the list.
std::optional<RawAttribute> Attributes::next(std::string_view tag, std::size_t& at) {
    while (at < tag.size() && isSpace(tag[at])) ++at;
    const std::size_t start = at;
    while (at < tag.size() && tag[at] != '=' && !isSpace(tag[at]) && tag[at] != '/' &&
           tag[at] != '>')
        ++at;
    const std::string_view name = tag.substr(start, at - start);
    while (at < tag.size() && isSpace(tag[at])) ++at;
    if (name.empty() || at >= tag.size() || tag[at] != '=') return std::nullopt;
    ++at;
    while (at < tag.size() && isSpace(tag[at])) ++at;
    if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) return std::nullopt;
    const std::size_t close = tag.find(tag[at], at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const RawAttribute attribute{name, tag.substr(at + 1, close - at - 1),
                                 tag.substr(start, close + 1 - start)};
    at = close + 1;
    return attribute;
}

// Skips the '<' and the name, so it is meant for start and empty tags: in `<row r="1">` the
// reading begins at 4.
Attributes rawAttributes(std::string_view tag) {
    return Attributes(tag, std::min(tag.size(), 1 + tagName(tag).size()));
}

// Appends to out, and on false leaves there what came before the bad reference, so the caller must
// drop it. Only white space written as such turns into blanks in an attribute: a `&#10;` there
// remains a line feed.
bool expandReferences(std::string_view raw, bool attribute, std::string& out) {
    // What stands for itself goes out a run at a time, not a byte at a time.
    const auto standsForItself = [attribute](char c) {
        return c != '&' && (!attribute || c == ' ' || !isSpace(c));
    };
    for (std::size_t at = 0; at < raw.size();) {
        std::size_t run = at;
        while (run < raw.size() && standsForItself(raw[run])) ++run;
        out.append(raw.substr(at, run - at));
        at = run;
        if (at == raw.size()) break;
        if (raw[at] != '&') {
            out += ' ';  // white space in an attribute, as XML reads it
            ++at;
            continue;
        }
        const std::size_t semicolon = raw.find(';', at);
        if (semicolon == std::string_view::npos) return false;
        const std::string_view name = raw.substr(at + 1, semicolon - at - 1);
        if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned long code = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // The characters XML allows.
            const bool allowed =
                code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
            // The number has to fill the reference up to its semicolon: "&#65;" gives A, while
            // "&#;", "&#6x;" and a number too large are refused.
            if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
                !allowed)
                return false;
            appendUtf8(out, code);
        } else {
            return false;
        }
        at = semicolon + 1;
    }
    return true;
}

std::string expandedValue(std::string_view raw) {
    std::string out;
    return expandReferences(raw, true, out) ? out : std::string(raw);
}

// Returns a copy of the tag with the attribute replaced, added or, without a value, removed. The
// name is compared as written, prefix and all. The value goes in as it is, so it must already be
// escaped for the quotes around it.
std::string withAttribute(std::string_view tag, std::string_view name,
                          std::optional<std::string_view> value) {
    for (const RawAttribute& attribute : rawAttributes(tag)) {
        if (attribute.name != name) continue;
        const std::size_t start = std::size_t(attribute.whole.data() - tag.data());
        if (!value) {
            // The white space before goes too: taking s out of `<c r="A1" s="2">` gives `<c
            // r="A1">`.
            std::size_t from = start;
            while (from > 0 && isSpace(tag[from - 1])) --from;
            return std::string(tag.substr(0, from)) +
                   std::string(tag.substr(start + attribute.whole.size()));
        }
        const std::size_t valueAt = std::size_t(attribute.value.data() - tag.data());
        return std::string(tag.substr(0, valueAt)) + std::string(*value) +
               std::string(tag.substr(valueAt + attribute.value.size()));
    }
    if (!value) return std::string(tag);
    // A new attribute goes just before the tag's end, so the tag has to be complete, ending in '>'
    // or "/>".
    const std::size_t end = tag.size() - (tag.ends_with("/>") ? 2 : 1);
    return std::string(tag.substr(0, end)) + " " + std::string(name) + "=\"" + std::string(*value) +
           "\"" + std::string(tag.substr(end));
}

void NamespaceScope::open(std::string_view tag, int depth) {
    // Most tags declare nothing: only a tag that says "xmlns" is looked into.
    if (tag.find("xmlns") == std::string_view::npos) return;
    for (const RawAttribute& attribute : rawAttributes(tag)) {
        if (attribute.name == "xmlns")
            bindings_.push_back({depth, "", expandedValue(attribute.value)});
        else if (attribute.name.starts_with("xmlns:"))
            bindings_.push_back(
                {depth, std::string(attribute.name.substr(6)), expandedValue(attribute.value)});
        else
            continue;
        // Closing counts as a change as well, so the count never returns to an earlier value:
        // while it is the same, so are the bindings. WrittenRows relies on such a count to let a
        // stretch's rows share one scope.
        ++changes_;
    }
}

void NamespaceScope::closeTo(int depth) {
    // Popping from the back is enough as long as elements are opened in document order, which puts
    // the deepest bindings last.
    while (!bindings_.empty() && bindings_.back().depth > depth) {
        bindings_.pop_back();
        ++changes_;
    }
}

std::string_view NamespaceScope::uriOf(std::string_view prefix) const {
    // From the innermost out, so a nearer declaration hides a farther one. An unbound prefix gives
    // the same empty result as one bound to nothing.
    for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
        if (binding->prefix == prefix) return binding->uri;
    }
    return {};
}

std::optional<std::string_view> NamespaceScope::prefixFor(std::string_view uri, bool named) const {
    for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
        // A binding may be hidden by a nearer one: with a bound to U outside and to V inside,
        // asking for U must not give a, hence the second look through uriOf(). With named set the
        // default namespace is passed over, as it does not reach attributes.
        if (binding->uri == uri && !(named && binding->prefix.empty()) &&
            uriOf(binding->prefix) == uri)
            return std::string_view(binding->prefix);
    }
    return std::nullopt;
}

bool NamespaceScope::names(std::string_view qualified, std::string_view uri, std::string_view local,
                           bool element) const {
    if (localOf(qualified) != local) return false;
    const std::string_view prefix = prefixOf(qualified);
    // An attribute without a prefix is in no namespace, whatever the default is; an element
    // without one takes the default.
    if (prefix.empty() && !element) return uri.empty();
    return uriOf(prefix) == uri;
}

}  // namespace quorvel::batch
