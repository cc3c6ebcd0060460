#pragma once

// The kind of a refused row, for counting refusals by kind: its message's
// rule, without the row's own column and value.

#include <string>
#include <string_view>

namespace quorvel::batch {

std::string refusalKind(std::string_view message);

}  // namespace quorvel::batch
