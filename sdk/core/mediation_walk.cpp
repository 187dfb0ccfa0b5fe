#include "sdk/core/mediation_walk.h"

namespace orin {

namespace {
constexpr const char* kNotFound = " Not Found Write in Json Server File or in Code";

std::string networkLine(const char* walk, AdNetworkName n, bool found) {
  return std::string(walk) + "Adnetwork " + enumName(n) + (found ? " Found" : kNotFound);
}
}  // namespace

std::optional<std::vector<AdNetworkName>> placementNetworks(const std::vector<PlaceHolder>& list, PlaceholderName name,
                                                            const char* walk, const WalkLog& log) {
  const std::string prefix = std::string(walk) + "PlaceholderName " + enumName(name);
  for (const auto& ph : list) {
    if (ph._placeholderName != name) continue;
    log(prefix + " Found");
    return ph._adNetworkName;  // a copy: a show may replace the records' owner state
  }
  log(prefix + kNotFound);
  return std::nullopt;
}

WalkEnd walkNetworks(const char* walk, bool rewarded, const std::vector<AdNetworkName>& networks,
                     const WalkNetworks& on, const WalkLog& log) {
  for (AdNetworkName n : networks) {
    if (on.serves(n)) {
      log(networkLine(walk, n, true));
      if (on.show(n)) return WalkEnd::Shown;
      continue;
    }
    switch (n) {
      case AdNetworkName::FACEBOOK:  // named in configurations, no code: passed over
        log(networkLine(walk, n, true));
        break;
      case AdNetworkName::APPLOVIN:
      case AdNetworkName::IRONSOURCE:
        break;
      default:  // VUNGLE, MOPUB, NONE, anything outside the enumeration, and ORINADS for videos
        log(networkLine(walk, n, false));
        if (rewarded) return WalkEnd::Stopped;
        break;
    }
  }
  return WalkEnd::Exhausted;
}

}  // namespace orin
