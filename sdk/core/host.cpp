#include "sdk/core/host.h"

#include <cctype>

namespace orin {

std::string HttpResponse::header(std::string_view name) const {
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative values, so bytes above 0x7f pass through unsigned char
    // first.
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  };
  // When a header is repeated, the first one wins.
  for (const auto& [key, value] : headers)
    if (same(key, name)) return value;
  return {};
}

const char* standInKindName(StandInKind kind) {
  switch (kind) {
    case StandInKind::Interstitial: return "interstitial";
    case StandInKind::Rewarded: return "rewarded";
    case StandInKind::Banner: return "banner";
    case StandInKind::NativeRect: return "nativeRect";
  }
  return "?";
}

}  // namespace orin
