#pragma once

// The name a result sheet is saved under by default.

#include <string>
#include <string_view>

#include "examination_date.h"

namespace quorvel::form {

// "<code> <yyyy-mm-dd>.pdf" (2026-017 2026-12-24.pdf), the code's characters
// that no file name may hold (/ \ : * ? " < > | and control characters)
// made "_"; with no code, the dialog's title stands for it.
std::string sheetFileName(std::string_view code, const CalendarDay& examinedOn);

}  // namespace quorvel::form
