#include "refusal_kinds.h"

#include <utility>

#include "entry_checks.h"

namespace quorvel::batch {

std::string refusalKind(std::string_view message) {
    // Each rule's message begins with words of its own; what follows names
    // the row's column and value, or numbers that differ from row to row.
    constexpr std::pair<std::string_view, std::string_view> kinds[] = {
        {emptyEntryMessage, "Пустой ввод"},
        {"Значение в поле", "Значение не является числом"},
        {ageRangeMessage, "Недопустимый возраст (16-50 лет)"},
        {factorRangeMessage, "Ошибочное значение факторов (1-10)"},
        {"Неизвестное значение пола", "Неизвестное значение пола"},
        {"Число полей в строке", "Число полей в строке не совпадает с заголовком"},
    };
    for (const auto& [start, kind] : kinds)
        if (message.starts_with(start)) return std::string(kind);
    // Any other (a book's formula cell, say): its words up to the first colon.
    return std::string(message.substr(0, message.find(':')));
}

}  // namespace quorvel::batch
