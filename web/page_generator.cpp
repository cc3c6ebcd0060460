// Writes the web page: one HTML file holding the window's controls from the
// control table, its texts, its style and script, and the WebAssembly module,
// so that nothing of the layout or the words is written a second time.
//
//   quorvel-page --style page.css --print-style sheet_print.css --script page.js
//                --module quorvel.wasm --page quorvel.html [--table table.json]
//
// --table also writes the control table as JSON, for the page's tests.

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "commands.h"
#include "control_table.h"
#include "form_texts.h"
#include "result_sheet.h"

namespace {

using quorvel::form::ControlDesign;
using quorvel::form::ControlKind;
using quorvel::form::FontStyle;

bool readFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

std::string base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned value = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? digits[(value >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

std::string html(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A JSON string that is also safe inside a <script> element.
std::string json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '<': out += "\\u003c"; break;
            case '\n': out += "\\n"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(c >> 4) & 15];
                    out += hex[c & 15];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Twips to CSS pixels, rounded as the desktop window rounds them.
int pixels(int twips) {
    return (twips + quorvel::form::twipsPerPixel / 2) / quorvel::form::twipsPerPixel;
}

std::string_view fontClass(FontStyle font) {
    switch (font) {
        case FontStyle::SmallBold: return "small-bold";
        case FontStyle::SmallRegular: return "small-regular";
        case FontStyle::LargeBold: return "large-bold";
    }
    return "";
}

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
    explicit PageWriter(std::ostream& out) : out_(out) {
        const auto& table = quorvel::form::controlTable();
        // Siblings are listed front to back: the first lies on top.
        std::map<std::string, int> siblings;
        for (const ControlDesign& control : table) ++siblings[control.parent];
        std::map<std::string, int> seen;
        for (const ControlDesign& control : table) {
            stacking_[control.name] = siblings[control.parent] - seen[control.parent]++;
        }
    }

    // The controls inside one container, in the table's order.
    void children(const std::string& parent) {
        for (const ControlDesign& control : quorvel::form::controlTable()) {
            if (control.parent == parent) element(control);
        }
    }

   private:
    void element(const ControlDesign& control) {
        std::ostringstream style;
        style << "left:" << pixels(control.left) << "px;top:" << pixels(control.top)
              << "px;width:" << pixels(control.width) << "px;height:" << pixels(control.height)
              << "px;z-index:" << stacking_[control.name];
        if (!control.background.empty()) style << ";background-color:" << control.background;
        if (!control.foreground.empty()) style << ";color:" << control.foreground;
        const std::string common = " id=\"" + html(control.name) + "\" class=\"control " +
                                   std::string(kindClass(control.kind)) + " " +
                                   std::string(fontClass(control.font)) + "\" style=\"" +
                                   style.str() + "\"";
        const std::string& spoken = control.accessibleName();
        switch (control.kind) {
            case ControlKind::Panel:
                out_ << "<div role=\"group\" aria-label=\"" << html(spoken) << "\"" << common
                     << "><div class=\"frame\"></div><span class=\"caption\" aria-hidden=\"true\" "
                        "style=\"background-color:"
                     << control.background << "\">" << html(control.caption) << "</span>\n";
                children(control.name);
                out_ << "</div>\n";
                break;
            case ControlKind::Label:
                out_ << "<div" << common << ">" << html(control.caption) << "</div>\n";
                break;
            case ControlKind::EntryBox:
                out_ << "<input type=\"text\" autocomplete=\"off\" spellcheck=\"false\" "
                        "aria-label=\""
                     << html(spoken) << "\" value=\"" << html(control.initialText) << "\"" << common
                     << ">\n";
                break;
            case ControlKind::OptionButton:
                out_ << "<label" << common << "><input type=\"radio\" name=\"sex\">"
                     << html(control.caption) << "</label>\n";
                break;
            case ControlKind::Button:
            case ControlKind::ColourButton:
                out_ << "<button type=\"button\"";
                if (!control.spokenName.empty()) out_ << " aria-label=\"" << html(spoken) << "\"";
                out_ << common << ">" << html(control.caption) << "</button>\n";
                break;
        }
    }

    std::ostream& out_;
    std::map<std::string, int> stacking_;
};

// What the script needs of the design: the keyboard order, the boxes and the
// texts behind the buttons and menu items.
std::string designData() {
    std::ostringstream out;
    out << "{\"keyboardOrder\":[";
    const char* comma = "";
    for (const ControlDesign* control : quorvel::form::keyboardOrder()) {
        out << comma << json(control->name);
        comma = ",";
    }
    out << "],\"entryBoxes\":[";
    comma = "";
    for (const std::string_view name : quorvel::entryBoxNames) {
        out << comma << json(name);
        comma = ",";
    }
    out << "],\"resultBoxes\":[";
    comma = "";
    for (const std::string_view name : quorvel::form::resultBoxNames) {
        out << comma << json(name);
        comma = ",";
    }
    out << "],\"explanations\":{";
    comma = "";
    for (const ControlDesign& control : quorvel::form::controlTable()) {
        if (control.explains.empty()) continue;
        out << comma << json(control.name) << ":"
            << json(quorvel::form::interpretationText(control.explains));
        comma = ",";
    }
    out << "},\"menuTexts\":{";
    comma = "";
    for (const quorvel::form::MenuItem& item : quorvel::form::menuItems) {
        out << comma << json(item.name) << ":" << json(item.text());
        comma = ",";
    }
    out << "},\"endedText\":" << json(quorvel::form::pageEndedText)
        << ",\"sheetPageWidth\":" << quorvel::form::sheetPageWidth
        << ",\"sheetPageHeight\":" << quorvel::form::sheetPageHeight << "}";
    return out.str();
}

std::string tableData() {
    std::ostringstream out;
    out << "{\"clientWidth\":" << pixels(quorvel::form::clientWidthTwips)
        << ",\"clientHeight\":" << pixels(quorvel::form::clientHeightTwips)
        << ",\"twipsPerPixel\":" << quorvel::form::twipsPerPixel << ",\"controls\":[\n";
    const char* comma = "";
    for (const ControlDesign& c : quorvel::form::controlTable()) {
        out << comma << "{\"name\":" << json(c.name) << ",\"parent\":" << json(c.parent)
            << ",\"kind\":" << json(kindClass(c.kind)) << ",\"caption\":" << json(c.caption)
            << ",\"left\":" << c.left << ",\"top\":" << c.top << ",\"width\":" << c.width
            << ",\"height\":" << c.height << ",\"background\":" << json(c.background)
            << ",\"foreground\":" << json(c.foreground) << ",\"font\":" << json(fontClass(c.font))
            << ",\"tabStop\":" << c.tabStop << ",\"spokenName\":" << json(c.accessibleName())
            << ",\"initialText\":" << json(c.initialText) << "}";
        comma = ",\n";
    }
    out << "],\n\"title\":" << json(quorvel::form::programTitle)
        << ",\n\"windowCaption\":" << json(quorvel::form::windowCaption) << ",\n\"texts\":{";
    comma = "";
    for (const ControlDesign& c : quorvel::form::controlTable()) {
        if (c.explains.empty()) continue;
        out << comma << json(c.name) << ":" << json(quorvel::form::interpretationText(c.explains));
        comma = ",\n";
    }
    for (const quorvel::form::MenuItem& item : quorvel::form::menuItems) {
        out << comma << json(item.name) << ":" << json(item.text());
    }
    out << "},\n\"menu\":[";
    comma = "";
    for (const quorvel::form::MenuItem& item : quorvel::form::menuItems) {
        out << comma << "{\"name\":" << json(item.name) << ",\"caption\":" << json(item.caption)
            << "}";
        comma = ",";
    }
    out << "]}\n";
    return out.str();
}

void writePage(std::ostream& out, const std::string& style, const std::string& printStyle,
               const std::string& script, const std::string& module) {
    out << "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
           // Nothing leaves the machine: no connection, no fetch of any kind.
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; "
           "img-src data:; connect-src 'none'; form-action 'none'; base-uri 'none'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width\">\n"
           "<link rel=\"icon\" href=\"data:,\">\n<title>"
        << html(quorvel::form::windowCaption) << "</title>\n<style>\n"
        << style
        << "</style>\n"
           // Off until a result sheet is there to print.
           "<style id=\"sheetPrint\" media=\"not all\">\n"
        << printStyle << "</style>\n</head>\n<body>\n<div id=\"" << quorvel::form::windowName
        << "\">\n<div id=\"menubar\" role=\"menubar\">";
    for (const quorvel::form::MenuItem& item : quorvel::form::menuItems) {
        out << "<button type=\"button\" role=\"menuitem\" tabindex=\"-1\" id=\"" << item.name
            << "\">" << html(item.caption) << "</button>";
    }
    out << "</div>\n<div id=\"client\" style=\"width:" << pixels(quorvel::form::clientWidthTwips)
        << "px;height:" << pixels(quorvel::form::clientHeightTwips)
        << "px;background-color:" << quorvel::form::clientBackground << "\">\n";
    PageWriter(out).children("");
    out << "</div>\n</div>\n"
           "<dialog id=\"message\" aria-labelledby=\"messageTitle\" "
           "aria-describedby=\"messageText\">\n<div id=\"messageTitle\">"
        << html(quorvel::form::programTitle)
        << "</div>\n<p id=\"messageText\"></p>\n"
           "<div class=\"buttons\"><button type=\"button\" id=\"messageOk\">OK</button></div>\n"
           "</dialog>\n<div id=\"ended\" hidden></div>\n<div id=\"sheet\"></div>\n"
           "<script>\nconst quorvelDesign = "
        << designData() << ";\nconst quorvelModule = \"" << base64(module) << "\";\n</script>\n"
        << "<script>\n"
        << script << "</script>\n</body>\n</html>\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    std::string style, printStyle, script, module;
    for (const auto& [option, contents] :
         {std::pair{"--style", &style}, std::pair{"--print-style", &printStyle},
          std::pair{"--script", &script}, std::pair{"--module", &module}}) {
        if (!options.contains(option) || !readFile(options[option], *contents)) {
            std::cerr << "quorvel-page: cannot read " << option << " " << options[option] << "\n";
            return 2;
        }
    }
    if (!options.contains("--page")) {
        std::cerr
            << "quorvel-page: usage: --style F --print-style F --script F --module F --page F "
               "[--table F]\n";
        return 2;
    }
    std::ofstream page(options["--page"], std::ios::binary);
    writePage(page, style, printStyle, script, module);
    page.close();
    if (!page) {
        std::cerr << "quorvel-page: cannot write " << options["--page"] << "\n";
        return 2;
    }
    if (options.contains("--table")) {
        std::ofstream table(options["--table"], std::ios::binary);
        table << tableData();
        table.close();
        if (!table) {
            std::cerr << "quorvel-page: cannot write " << options["--table"] << "\n";
            return 2;
        }
    }
    return 0;
}
