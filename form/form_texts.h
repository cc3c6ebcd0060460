#pragma once

#include <string>
#include <string_view>

namespace quorvel::form {

// The title of every message box.
inline constexpr std::string_view programTitle = "Quorvel";

// How to read high and low values of a scale, by its id ("FM1".."FW6");
// empty for any other id.
std::string_view interpretationText(std::string_view scaleId);

std::string helpText();
std::string aboutText();

// What the web page shows once "Выход" has emptied it, where the browser
// does not let the page close itself.
inline constexpr std::string_view pageEndedText =
    "Работа с программой завершена, введённые данные стёрты. Эту страницу можно закрыть.";

// The items of the menu bar, left to right; each acts directly when clicked
// and shows its text.
struct MenuItem {
    std::string_view name;
    std::string_view caption;
    std::string (*text)();
};
inline constexpr MenuItem menuItems[] = {{"Help", "Помощь", helpText},
                                         {"Program", "О программе", aboutText}};

}  // namespace quorvel::form
