// Frequency caps of interstitials, from the ad configuration's InterstitialMinSecondsBetween and
// InterstitialMaxPerSession (0: no cap; both off unless the configuration sets them). A session
// is one run of the game. Shared by the engine's ads manager and the core's Session. No state.
#pragma once

#include <optional>
#include <string>

struct InterstitialCaps {
  double minSecondsBetween = 0;  // least unscaled time from one interstitial shown to the next
  int maxPerSession = 0;
};

namespace orin {
// Why the next interstitial is held back after `shown` this session, the last `sinceLast`
// seconds ago ("3 interstitials shown this session, InterstitialMaxPerSession is 3"), or nullopt
// when it may be shown.
std::optional<std::string> interstitialCapReason(const InterstitialCaps& caps, int shown, double sinceLast);
}  // namespace orin
