/*
 * Builds the default PDF name from a client's code and the examination day, with the date turned
 * year first.
 */
#include "sheet_file_name.h"

#include "form_texts.h"

namespace quorvel::form {

std::string sheetFileName(std::string_view code, const CalendarDay& examinedOn) {
    std::string name;
    for (const char c : code) {
        // The cast keeps UTF-8 bytes from counting as control characters.
        const bool unfit = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                           std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        name += unfit ? '_' : c;
    }
    // " ..a/b " ends as "a_b"; a code of only dots becomes empty and takes the title below.
    const auto first = name.find_first_not_of(" .");
    name = first == std::string::npos ? ""
                                      : name.substr(first, name.find_last_not_of(' ') + 1 - first);
    if (name.empty()) name = sheet_dialog_texts::title;
    const std::string day = dayText(examinedOn);  // dd.mm.yyyy
    return name + " " + day.substr(6, 4) + "-" + day.substr(3, 2) + "-" + day.substr(0, 2) + ".pdf";
}

}  // namespace quorvel::form
