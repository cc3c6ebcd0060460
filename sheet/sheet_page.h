#pragma once

namespace quorvel::sheet {

// The page of the sheet and the report, in millimetres: A4 portrait.
inline constexpr double sheetPageWidth = 210;
inline constexpr double sheetPageHeight = 297;

}  // namespace quorvel::sheet
