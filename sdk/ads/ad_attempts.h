// Read-only records of what the ads layer did, kept for the developer tools: where the
// configuration in force came from, and the last attempt on each network for each ad format.
//
// ConfigSource (sdk/core/config_answer.h): "scene" when nothing was applied (no domain, an
// unusable server answer or no packaged text).
//
// AdAttempts: per (network, format) the newest of requested / loaded / failed / shown /
// not ready (a show walk found the network without an ad), with the game's unscaled time and a
// short detail (a failure's message). Writing a record never fails; reading one that was never
// written gives null. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "sdk/core/config_answer.h"
#include "sdk/core/orin_ad_types.h"

enum class AdFormat : int32_t { Interstitial, Rewarded, Banner, NativeRect };
enum class AttemptResult : int32_t { Requested, Loaded, Failed, Shown, NotReady };
const char* adFormatName(AdFormat format);          // "interstitial", "rewarded", "banner", "nativeRect"
const char* attemptResultName(AttemptResult result); // "requested", "loaded", "failed", "shown", "not ready"

struct AdAttempt {
  AttemptResult result = AttemptResult::Requested;
  double time = 0;  // Time::unscaledTime() when it happened
  std::string detail;
};

class AdAttempts {
 public:
  void note(AdNetworkName network, AdFormat format, AttemptResult result, std::string detail = {});
  const AdAttempt* last(AdNetworkName network, AdFormat format) const;

 private:
  std::map<std::pair<int32_t, int32_t>, AdAttempt> last_;
};
