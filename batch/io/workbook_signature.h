#pragma once

// What the first bytes of a file say about it as a workbook.

#include <string>
#include <string_view>

namespace quorvel::batch {

// What the first bytes of a file say about it as a workbook.
enum class WorkbookSignature { None, Zip, PasswordProtected, OldXls };

// An encrypted .xlsx is a compound file, as an old .xls is: the bytes seen
// tell them apart by the name of the stream that holds the encrypted book,
// where it is among them.
WorkbookSignature workbookSignature(std::string_view head);

// A book that only its password opens.
inline constexpr std::string_view passwordProtected =
    "файл защищён паролем: сохраните книгу без пароля и дайте этот файл";
extern const std::string oldXlsRefusal;
extern const std::string notAWorkbook;

// Why an archive with two entries of one name is refused: which of them
// is the book's part no reader can tell.
extern const std::string repeatedPartName;

// An archive that cannot be opened or read, as its reader words it.
std::string damagedArchive(const std::string& detail);

}  // namespace quorvel::batch
