#pragma once

#include <QString>
#include <string_view>

namespace quorvel::window {

// The shared tables and texts are UTF-8; Qt holds UTF-16.
inline QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace quorvel::window
