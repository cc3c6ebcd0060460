#pragma once

#include <string>
#include <string_view>

namespace quorvel::form {

// Text made safe as XML or HTML text and attribute values: markup characters
// as entities, control characters (which XML does not allow) as blanks.
std::string markupText(std::string_view text);

}  // namespace quorvel::form
