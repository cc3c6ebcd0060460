// Writes the web page: one HTML file holding the window's controls from the
// control table, its texts, its style and script, and the WebAssembly module,
// so that nothing of the layout or the words is written a second time.
//
//   quorvel-page --style page.css --print-style sheet_print.css --script core.js --script ...
//                --module quorvel.wasm --font-regular R.woff2 --font-bold B.woff2
//                --page quorvel.html [--table table.json]
//
// --table also writes the control table as JSON, for the page's tests.

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "control_table.h"
#include "form_texts.h"
#include "markup_text.h"
#include "result_sheet.h"

namespace {

using quorvel::form::ControlDesign;
using quorvel::form::ControlKind;
using quorvel::form::FontStyle;
using quorvel::form::markupText;

// A script without its lines that are only a comment: they are for the
// script's readers, and the page carries every byte to its users.
std::string withoutCommentLines(std::string_view script) {
    // Works line by line with no notion of strings or block comments: a comment after code on the
    // same line stays, while a line of a multi-line string that starts with // is dropped. Scripts
    // must not contain such a line. For "a\n//b" the first round keeps "a" and removes two
    // characters, the second drops "//b", and the result is "a\n".
    std::string kept;
    while (!script.empty()) {
        // A last line without a newline makes find return npos, which min turns into the length of
        // what is left.
        const std::size_t end = std::min(script.find('\n'), script.size());
        const std::string_view line = script.substr(0, end);
        const std::size_t first = line.find_first_not_of(" \t");
        // Blank lines are kept. The npos test must come first, because substr(npos) on such a line
        // would throw.
        if (first == std::string_view::npos || !line.substr(first).starts_with("//"))
            kept.append(line).push_back('\n');
        // Steps over the newline too. On a last line without one, end + 1 would pass the end of
        // the view, and remove_prefix is undefined there, so the step is capped at the size.
        script.remove_prefix(std::min(end + 1, script.size()));
    }
    return kept;
}

// Replaces contents with the file's bytes. An empty file counts as read. Binary mode matters for
// the module and the fonts, whose bytes must not go through line-end translation.
bool readFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// The bytes deflated in zlib's format, which the browser's DecompressionStream
// ("deflate") inflates; nothing when zlib fails.
std::optional<std::string> deflated(std::string_view bytes) {
    // compressBound gives the largest size compress2 can need for this input, so a single call is
    // enough. size goes in as the buffer's capacity and comes back as the number of bytes written.
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    // Cuts off the unused tail, which would otherwise be encoded into the page as zero bytes after
    // the stream.
    out.resize(size);
    return out;
}

// Takes three bytes at a time as one 24-bit number and writes it as four digits of six bits,
// padding a short last group with "=". Empty input gives an empty string.
std::string base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each group of three, the last one rounded up: 4 bytes make (4 + 2) / 3 = 2
    // groups, so 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The number of real bytes in this group: 3, or 1 or 2 at the end of the input.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned value = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // The cast keeps a byte above 127 from being sign-extended over the bits already
            // collected. Absent bytes count as zero, so the shifts below stay the same for a short
            // group.
            value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes fill n + 1 digits and the rest is padding. The single byte "M" (77) gives
            // value 0x4D0000, digits 19 and 16, and so "TQ==".
            out += k <= n ? digits[(value >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

// JSON text that is also safe inside a <script> element: "<" only ever
// stands inside a string there, where \u003c means the same.
std::string scriptJson(const nlohmann::json& data) {
    std::string out;
    // dump() throws on a string that is not valid UTF-8, and nothing in this program catches it,
    // so the design's texts have to be UTF-8. Replacing "<" keeps a text containing "</script>"
    // from closing the element early.
    for (const char c : data.dump()) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

using quorvel::form::pixels;

// The result serves both as a CSS class in the page and as the "font" value of the table's JSON,
// so a change here reaches the style sheet and the tests alike.
std::string_view fontClass(FontStyle font) {
    switch (font) {
        case FontStyle::SmallBold: return "small-bold";
        case FontStyle::SmallRegular: return "small-regular";
        case FontStyle::LargeBold: return "large-bold";
    }
    // Reached only by a value outside the cases above. The control then simply carries no font
    // class.
    return "";
}

// Like fontClass, used for the page's classes and for the "kind" in the JSON. A colour button
// yields two classes separated by a space, so rules for plain buttons apply to it as well.
std::string_view kindClass(ControlKind kind) {
    switch (kind) {
        case ControlKind::Panel: return "panel";
        case ControlKind::Label: return "label";
        case ControlKind::EntryBox: return "entry";
        case ControlKind::OptionButton: return "option";
        case ControlKind::Button: return "button";
        case ControlKind::ColourButton: return "button colour";
    }
    return "";
}

class PageWriter {
   public:
    // Gives each control its z-index before anything is written. The out stream is held by
    // reference and must outlive the writer.
    explicit PageWriter(std::ostream& out) : out_(out) {
        const auto& table = quorvel::form::controlTable();
        // Siblings are listed front to back: the first lies on top.
        std::map<std::string, int> siblings;
        // The first sibling needs the full count, so counting takes a pass of its own before the
        // numbers are handed out.
        for (const ControlDesign& control : table) ++siblings[control.parent];
        std::map<std::string, int> seen;
        for (const ControlDesign& control : table) {
            // Of three siblings the first gets 3 - 0 = 3, then 2, then 1, so the first has the
            // highest z-index. The map is keyed by name alone, so names must be unique across the
            // whole table, not just within one parent.
            stacking_[control.name] = siblings[control.parent] - seen[control.parent]++;
        }
    }

    // The controls inside one container, in the table's order.
    void children(const std::string& parent) {
        // Calls element, which calls back here for a panel, so starting from "" walks the tree
        // depth first. A control is written only if its chain of parents leads through panels up
        // to the empty name; one with a misspelt parent is left out without any message.
        for (const ControlDesign& control : quorvel::form::controlTable()) {
            if (control.parent == parent) element(control);
        }
    }

   private:
    // Writes one control with its id, classes and inline style; a panel also writes what it
    // contains.
    void element(const ControlDesign& control) {
        std::ostringstream style;
        style << "left:" << pixels(control.left) << "px;top:" << pixels(control.top)
              << "px;width:" << pixels(control.width) << "px;height:" << pixels(control.height)
              << "px;z-index:" << stacking_[control.name];
        // An empty colour leaves the declaration out, so the style sheet or inheritance decides.
        if (!control.background.empty()) style << ";background-color:" << control.background;
        if (!control.foreground.empty()) style << ";color:" << control.foreground;
        // Starts with a space because it is put straight after a tag name or another attribute.
        // The style text goes in unescaped, so the table's colours must be plain CSS values
        // without quotes.
        const std::string common = " id=\"" + markupText(control.name) + "\" class=\"control " +
                                   std::string(kindClass(control.kind)) + " " +
                                   std::string(fontClass(control.font)) + "\" style=\"" +
                                   style.str() + "\"";
        const std::string& spoken = control.accessibleName();
        switch (control.kind) {
            case ControlKind::Panel:
                // The visible caption is hidden from screen readers because the group's aria-label
                // already speaks the panel's name; without that it would be read twice.
                out_ << "<div role=\"group\" aria-label=\"" << markupText(spoken) << "\"" << common
                     << "><div class=\"frame\"></div><span class=\"caption\" aria-hidden=\"true\" "
                        "style=\"background-color:"
                     << control.background << "\">" << markupText(control.caption) << "</span>\n";
                // Has to run between the opening and closing tags, so that the inner controls
                // become descendants of this div and their z-index numbers are compared among
                // siblings.
                children(control.name);
                out_ << "</div>\n";
                break;
            case ControlKind::Label:
                out_ << "<div" << common << ">" << markupText(control.caption) << "</div>\n";
                break;
            case ControlKind::EntryBox:
                out_ << "<input type=\"text\" autocomplete=\"off\" spellcheck=\"false\" "
                        "aria-label=\""
                     << markupText(spoken) << "\" value=\"" << markupText(control.initialText)
                     << "\"" << common << ">\n";
                break;
            case ControlKind::OptionButton:
                // The shared name makes the option buttons one radio group, where choosing one
                // clears the others; a second set of options would need a name of its own. The id
                // sits on the label, so a script looking it up gets the label and has to find the
                // input inside.
                out_ << "<label" << common << "><input type=\"radio\" name=\"sex\">"
                     << markupText(control.caption) << "</label>\n";
                break;
            case ControlKind::Button:
            case ControlKind::ColourButton:
                out_ << "<button type=\"button\"";
                // Without a spoken name of its own the button is announced by its caption, so no
                // label is written.
                if (!control.spokenName.empty())
                    out_ << " aria-label=\"" << markupText(spoken) << "\"";
                out_ << common << ">" << markupText(control.caption) << "</button>\n";
                break;
        }
    }

    std::ostream& out_;
    std::map<std::string, int> stacking_;
};

// What the script needs of the design: the keyboard order, the controls of
// each role and the texts behind the buttons and menu items.
nlohmann::json designData() {
    using quorvel::form::Role;
    // Returns a copy of the name, as auto drops the reference.
    const auto nameOf = [](Role role) { return quorvel::form::controlWith(role).name; };
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string; an element of another shape would turn the whole list into an array.
    nlohmann::json data = {
        {"commands",
         {{"enter", nameOf(Role::Enter)},
          {"reset", nameOf(Role::Reset)},
          {"newProcessing", nameOf(Role::NewProcessing)},
          {"exit", nameOf(Role::Exit)}}},
        {"endedText", quorvel::form::pageEndedText},
        {"sheetPageWidth", quorvel::sheet::sheetPageWidth},
        {"sheetPageHeight", quorvel::sheet::sheetPageHeight},
    };
    // The first push_back turns the missing entry into an array. The same holds for the loops
    // below: a key appears only once something is put under it.
    for (const ControlDesign* control : quorvel::form::keyboardOrder())
        data["keyboardOrder"].push_back(control->name);
    // Keeps the order of entryBoxNames, so a position in this array matches the position in that
    // list.
    for (const std::string_view box : quorvel::entryBoxNames)
        data["entryBoxes"].push_back(quorvel::form::controlWith(Role::Entry, box).name);
    // Keyed by subject with the control's id as value. Two results with the same subject would
    // leave only the later one.
    for (const ControlDesign* result : quorvel::form::controlsWith(Role::Result))
        data["resultBoxes"][result->subject] = result->name;
    for (const ControlDesign* option : quorvel::form::controlsWith(Role::SexOption))
        data["sexOptions"][option->subject] = option->name;
    // Keyed the other way round, by the button's id, so the text can be found directly from the
    // button that was pressed.
    for (const ControlDesign* button : quorvel::form::controlsWith(Role::Explain))
        data["explanations"][button->name] = quorvel::form::interpretationText(button->subject);
    for (const quorvel::form::MenuItem& item : quorvel::form::menuItems) {
        // Items without a text function get no entry, so a missing key means that the item has no
        // text to show.
        if (item.text) data["menuTexts"][std::string(item.name)] = item.text();
    }
    namespace table = quorvel::form::table_texts;
    data["tableTexts"] = {{"scoring", table::scoring},
                          {"done", table::done},
                          {"refusedLine", table::refusedLine},
                          {"moreRefused", table::moreRefused},
                          {"failed", table::failed},
                          {"cancelled", table::cancelled},
                          {"replaced", table::replaced},
                          {"savedSuffix", table::savedSuffix},
                          {"readingBook", table::readingBook},
                          {"partial", table::partial},
                          {"partialSuffix", table::partialSuffix},
                          {"tooLargeToHold", table::tooLargeToHold},
                          {"reportRefused", table::reportRefused}};
    namespace words = quorvel::form::sheet_dialog_texts;
    // Most of these come from the dialog's own texts, but the two sex words are borrowed from the
    // sheet's texts, so that the dialog and the sheet use the same words.
    data["sheetDialogTexts"] = {{"needsEnter", words::needsEnter},
                                {"added", words::added},
                                {"earlierShown", words::earlierShown},
                                {"noHistory", words::noHistory},
                                {"examinationLine", words::examinationLine},
                                {"noExaminations", words::noExaminations},
                                {"journalOpened", words::journalOpened},
                                {"savedAsDownload", words::savedAsDownload},
                                {"journalName", std::string(words::journalTitle) + ".csv"},
                                {"male", quorvel::form::sheet_texts::male},
                                {"female", quorvel::form::sheet_texts::female}};
    return data;
}

// The control table as JSON, for the page's tests.
nlohmann::json tableData() {
    // Mind the units: the client size is already in pixels, while the controls below keep the
    // table's own numbers. twipsPerPixel is there to convert between them.
    nlohmann::json data = {
        {"clientWidth", pixels(quorvel::form::clientWidthTwips)},
        {"clientHeight", pixels(quorvel::form::clientHeightTwips)},
        {"twipsPerPixel", quorvel::form::twipsPerPixel},
        {"title", quorvel::form::programTitle},
        {"windowCaption", quorvel::form::windowCaption},
        {"controls", nlohmann::json::array()},
    };
    for (const ControlDesign& c : quorvel::form::controlTable()) {
        // "spokenName" holds the result of accessibleName(), the name used for the page's labels,
        // and not the field of the same name, which may be empty.
        data["controls"].push_back({{"name", c.name},
                                    {"parent", c.parent},
                                    {"kind", kindClass(c.kind)},
                                    {"caption", c.caption},
                                    {"left", c.left},
                                    {"top", c.top},
                                    {"width", c.width},
                                    {"height", c.height},
                                    {"background", c.background},
                                    {"foreground", c.foreground},
                                    {"font", fontClass(c.font)},
                                    {"tabStop", c.tabStop},
                                    {"spokenName", c.accessibleName()},
                                    {"initialText", c.initialText}});
        // Explanation and menu texts share one object, keyed by control name here and by item name
        // below. A name used by both would end up with the menu's text.
        if (c.role == quorvel::form::Role::Explain)
            data["texts"][c.name] = quorvel::form::interpretationText(c.subject);
    }
    for (const quorvel::form::MenuItem& item : quorvel::form::menuItems) {
        if (item.text) data["texts"][std::string(item.name)] = item.text();
        data["menu"].push_back({{"name", item.name}, {"caption", item.caption}});
    }
    return data;
}

// «Лист результатов»: who and when, the sheet's pages, the journal.
void writeSheetDialog(std::ostream& out) {
    namespace words = quorvel::form::sheet_dialog_texts;
    namespace sheet = quorvel::form::sheet_texts;
    // Only the label is escaped; control is markup and goes out as it stands, so pass nothing but
    // literals. Wrapping the control in its label ties the two together without a "for" attribute.
    const auto field = [&](std::string_view label, std::string_view control) {
        out << "<label>" << markupText(label) << ": " << control << "</label>\n";
    };
    out << "<dialog id=\"sheetDialog\" aria-labelledby=\"sheetDialogTitle\">\n"
           "<div id=\"sheetDialogTitle\">"
        << markupText(words::title)
        << "</div>\n<div id=\"sheetDialogBody\">\n<div id=\"sheetFields\">\n";
    // The list attribute refers to the datalist written next, which starts empty and is there to
    // hold suggestions.
    field(sheet::personLine, "<input id=\"sheetCode\" list=\"sheetCodes\" autocomplete=\"off\">");
    out << "<datalist id=\"sheetCodes\"></datalist>\n";
    field(sheet::examinedOnLine, "<input id=\"sheetDate\" type=\"date\">");
    // The empty first option lets the form stay unchosen. The other two have no value attribute,
    // so their value is their text, "A" or "B".
    field(sheet::formLine,
          "<select id=\"sheetForm\"><option value=\"\"></option><option>A</option>"
          "<option>B</option></select>");
    field(sheet::examinerLine, "<input id=\"sheetExaminer\">");
    out << "<label><input id=\"sheetTexts\" type=\"checkbox\" checked> "
        << markupText(sheet::interpretations) << "</label>\n"
        << "<p id=\"sheetStatus\" role=\"status\"></p>\n"
           "<select id=\"journalExaminations\" size=\"4\" aria-label=\""
        << markupText(words::journalTitle)
        << "\"></select>\n<button type=\"button\" id=\"journalLoad\">" << markupText(words::load)
        << "</button>\n"
        << "<input type=\"file\" id=\"journalFile\" accept=\".csv,.tsv,.txt,.xlsx,.ods\" hidden>\n"
           "</div>\n<div id=\"sheetPreview\"></div>\n</div>\n<div class=\"buttons\">";
    // The four pairs must deduce to one type, or the loop over the braced list does not compile.
    // The ids are written unescaped and have to stay plain words.
    for (const auto& [id, caption] :
         {std::pair{"sheetPrint", words::print}, std::pair{"sheetToJournal", words::toJournal},
          std::pair{"sheetJournal", words::journal}, std::pair{"sheetClose", words::close}}) {
        out << "<button type=\"button\" id=\"" << id << "\">" << markupText(caption) << "</button>";
    }
    out << "</div>\n</dialog>\n";
}

// The table panel, below the window and outside its frame.
void writeTablePanel(std::ostream& out) {
    namespace table = quorvel::form::table_texts;
    // The sheet choice, the progress row, both result buttons and the summary start hidden,
    // leaving the script to show them when they apply. The status line has role="status", so a
    // screen reader announces its changes.
    out << "<section id=\"tablePanel\" aria-labelledby=\"tableTitle\">\n<h2 id=\"tableTitle\">"
        << markupText(table::title) << "</h2>\n<p id=\"tableChoose\">" << markupText(table::choose)
        << "</p>\n<input type=\"file\" id=\"tableFile\" aria-label=\"" << markupText(table::file)
        << "\" aria-describedby=\"tableChoose\">\n<label><input type=\"checkbox\" id=\"tableRaw\"> "
        << markupText(table::raw) << "</label>\n<label>" << markupText(table::groupBy)
        << " <input type=\"text\" id=\"tableGroupBy\"></label>\n<label id=\"tableSheetChoice\" "
           "hidden>"
        << markupText(table::sheet)
        << " <select id=\"tableSheet\"></select></label>\n<div id=\"tableWork\" hidden><progress "
           "id=\"tableProgress\" max=\"1\" "
           "value=\"0\" aria-label=\""
        << markupText(table::progress)
        << "\"></progress> <button type=\"button\" id=\"tableCancel\">" << markupText(table::cancel)
        << "</button></div>\n<p id=\"tableStatus\" role=\"status\"></p>\n<ul "
           "id=\"tableMessages\"></ul>\n<button type=\"button\" id=\"tableSave\" hidden>"
        << markupText(table::save) << "</button> <button type=\"button\" id=\"tableReport\" hidden>"
        << markupText(table::report)
        << "</button>\n<div id=\"tableSummary\" hidden><button type=\"button\" "
           "id=\"tableReportPrint\">"
        << markupText(table::printReport)
        << "</button><div id=\"tableReportPages\"></div></div>\n</section>\n";
}

// The sheet's face, carried by the page: "PT Sans" wherever the system has
// none, for the window's captions and the sheet alike.
std::string fontFaces(const std::string& regular, const std::string& bold) {
    std::string faces;
    // Pairs hold pointers so that the font data is not copied. They point at the caller's strings,
    // which outlive the loop.
    for (const auto& [weight, font] : {std::pair{"normal", &regular}, std::pair{"bold", &bold}}) {
        // The family name must match the one the style sheets ask for. Base64 contains no quotes,
        // brackets or spaces, so the url() needs no quoting.
        faces += "@font-face { font-family: \"PT Sans\"; font-weight: " + std::string(weight) +
                 "; src: url(data:font/woff2;base64," + base64(*font) + ") format(\"woff2\"); }\n";
    }
    return faces;
}

void writePage(std::ostream& out, const std::string& style, const std::string& printStyle,
               const std::string& script, const std::string& deflatedModule,
               const std::string& fonts) {
    // The policy stands ahead of the styles and scripts because a policy in a meta element governs
    // only what follows it. Its exceptions match how the page is built: inline styles and scripts,
    // a module compiled from bytes in the script, fonts as data: addresses. Embedding a new kind
    // of resource needs a matching entry here. The style texts go in as they are and must not
    // contain "</style".
    out << "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
           // Nothing leaves the machine: no connection, no fetch of any kind.
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; "
           // The table panel's worker, made from the page's own script.
           "worker-src blob:; "
           "img-src data:; font-src data:; connect-src 'none'; form-action 'none'; base-uri "
           "'none'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width\">\n"
           "<link rel=\"icon\" href=\"data:,\">\n<title>"
        << markupText(quorvel::form::windowCaption) << "</title>\n<style>\n"
        << fonts << style
        << "</style>\n"
           // Off until a result sheet is there to print.
           "<style id=\"sheetPrint\" media=\"not all\">\n"
        << printStyle << "</style>\n</head>\n<body>\n<div id=\"" << quorvel::form::windowName
        << "\">\n<div id=\"menubar\" role=\"menubar\">";
    // tabindex -1 keeps the menu buttons out of the Tab order, though a script can still focus
    // them. The id is the item's name, the same key that menuTexts uses.
    for (const quorvel::form::MenuItem& item : quorvel::form::menuItems) {
        out << "<button type=\"button\" role=\"menuitem\" tabindex=\"-1\" id=\"" << item.name
            << "\">" << markupText(item.caption) << "</button>";
    }
    out << "</div>\n<div id=\"client\" style=\"width:" << pixels(quorvel::form::clientWidthTwips)
        << "px;height:" << pixels(quorvel::form::clientHeightTwips)
        << "px;background-color:" << quorvel::form::clientBackground << "\">\n";
    // The empty name stands for the client area itself, so this writes the top-level controls and,
    // through the panels, those nested in them.
    PageWriter(out).children("");
    out << "</div>\n</div>\n"
           "<dialog id=\"message\" aria-labelledby=\"messageTitle\" "
           "aria-describedby=\"messageText\">\n<div id=\"messageTitle\">"
        << markupText(quorvel::form::programTitle)
        << "</div>\n<p id=\"messageText\"></p>\n"
           "<div class=\"buttons\"><button type=\"button\" id=\"messageOk\">OK</button></div>\n"
           "</dialog>\n<div id=\"ended\" hidden></div>\n";
    // Both stand outside the window's div and before the scripts. An inline script runs as soon as
    // it is parsed, so elements placed after it could not yet be found.
    writeSheetDialog(out);
    writeTablePanel(out);
    // The first script declares the two constants, which the second can read because top-level
    // constants are shared between the scripts of a page. Keeping them apart also leaves "use
    // strict" as the first statement of the second, where it must be to take effect. The joined
    // script is written raw and must not contain "</script".
    out << "<div id=\"sheet\"></div>\n"
           "<script>\nconst quorvelDesign = "
        << scriptJson(designData()) << ";\nconst quorvelModule = \"" << base64(deflatedModule)
        << "\";\n</script>\n"
        << "<script>\n"
        << script << "</script>\n</body>\n</html>\n";
}

}  // namespace

// Reads all inputs first, then writes the page and, if asked, the table. Any failure it reports
// ends with exit code 2.
int main(int argc, char** argv) {
    // The script comes in several files (--script, given again for each),
    // joined in the order given: each defines what the later ones use.
    std::map<std::string, std::string> options;
    // Kept apart from the map, which holds one value per option and sorts by name, so it would
    // lose both the repeats and their order.
    std::vector<std::string> scripts;
    // Arguments are taken in pairs, and a last one without a partner is ignored: with argc 4 the
    // loop handles i = 1 and stops at i = 3. Option names are not checked, and apart from --script
    // a repeated option keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string_view(argv[i]) == "--script")
            scripts.emplace_back(argv[i + 1]);
        else
            options[argv[i]] = argv[i + 1];
    }
    std::string style, printStyle, script = "\"use strict\";\n", module, regular, bold;
    for (const auto& [option, contents] :
         {std::pair{"--style", &style}, std::pair{"--print-style", &printStyle},
          std::pair{"--module", &module}, std::pair{"--font-regular", &regular},
          std::pair{"--font-bold", &bold}}) {
        // The contains test runs first, so a missing option is never opened as a file. In the
        // message below, options[option] then creates an empty entry, and the path is printed as
        // nothing.
        if (!options.contains(option) || !readFile(options[option], *contents)) {
            std::cerr << "quorvel-page: cannot read " << option << " " << options[option] << "\n";
            return 2;
        }
    }
    for (const std::string& path : scripts) {
        std::string part;
        if (!readFile(path, part)) {
            std::cerr << "quorvel-page: cannot read --script " << path << "\n";
            return 2;
        }
        // The parts end up in one script element and share one scope. A const or let name declared
        // at the top level of two files is a syntax error that stops the whole script.
        script += withoutCommentLines(part) + "\n";
    }
    if (!options.contains("--page")) {
        std::cerr << "quorvel-page: usage: --style F --print-style F --script F... --module F "
                     "--font-regular F --font-bold F --page F [--table F]\n";
        return 2;
    }
    // Deflated before base64, which adds about a third to the size. Doing this before the page is
    // opened means that a failure leaves an existing page as it was, since opening it empties the
    // file.
    const std::optional<std::string> deflatedModule = deflated(module);
    if (!deflatedModule) {
        std::cerr << "quorvel-page: cannot deflate the module\n";
        return 2;
    }
    std::ofstream page(options["--page"], std::ios::binary);
    writePage(page, style, printStyle, script, *deflatedModule, fontFaces(regular, bold));
    // Closed before the test because buffered bytes may only reach the disk now, and an error such
    // as a full disk would show only then. A failed open is caught by the same test.
    page.close();
    if (!page) {
        std::cerr << "quorvel-page: cannot write " << options["--page"] << "\n";
        return 2;
    }
    // The page is complete by now, so a failure here returns 2 but leaves the new page in place.
    if (options.contains("--table")) {
        std::ofstream table(options["--table"], std::ios::binary);
        // An indent of 1 puts each entry on its own line, which keeps differences between two
        // tables readable.
        table << tableData().dump(1) << '\n';
        table.close();
        if (!table) {
            std::cerr << "quorvel-page: cannot write " << options["--table"] << "\n";
            return 2;
        }
    }
    return 0;
}
