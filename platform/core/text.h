// Small text helpers shared by the engine layer.
#pragma once

#include <cctype>
#include <string_view>

namespace platform::text {

// ASCII case-insensitive equality ("TRUE" equals "true").
inline bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace platform::text
