#pragma once

// The namespaces of an .ods book's content that its readers and writers name.

#include <string_view>

namespace quorvel::batch {

inline constexpr std::string_view officeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view tableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr std::string_view textNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

}  // namespace quorvel::batch
