// What a file's first bytes say of it as a workbook, and the lines that refuse what is no book.

#include "workbook_signature.h"

namespace quorvel::batch {

const std::string oldXlsRefusal =
    "это книга старого формата .xls: сохраните её как .xlsx или .ods (LibreOffice Calc: Файл > "
    "Сохранить как; Excel: Файл > Сохранить как > Книга Excel) и дайте этот файл";
const std::string notAWorkbook = "это ZIP-архив, но не книга .xlsx или .ods";

WorkbookSignature workbookSignature(std::string_view head) {
    // An archive begins with its first entry, or, empty, with its end.
    if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06"))
        return WorkbookSignature::Zip;
    if (head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        constexpr char name[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e";
        return head.find(std::string_view(name, sizeof name - 1)) != std::string_view::npos
                   ? WorkbookSignature::PasswordProtected
                   : WorkbookSignature::OldXls;
    }
    return WorkbookSignature::None;
}

const std::string repeatedPartName = "в архиве две части с одним именем";

std::string damagedArchive(const std::string& detail) {
    return "архив книги повреждён или обрезан (" + detail + ")";
}

}  // namespace quorvel::batch
