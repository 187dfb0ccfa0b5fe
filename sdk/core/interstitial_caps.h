// Frequency caps of interstitials, from the ad configuration's InterstitialMinSecondsBetween and
// InterstitialMaxPerSession (0: no cap; both off unless the configuration sets them). A session
// is one run of the game. Shared by the engine's ads manager and the core's Session: the rule,
// and InterstitialPacing, what a run has shown so far.
#pragma once

#include <optional>
#include <string>

#include "sdk/core/orin_ad_types.h"

struct InterstitialCaps {
  double minSecondsBetween = 0;  // least unscaled time from one interstitial shown to the next
  int maxPerSession = 0;
};

namespace orin {
// Why the next interstitial is held back after `shown` this session, the last `sinceLast`
// seconds ago ("3 interstitials shown this session, InterstitialMaxPerSession is 3"), or nullopt
// when it may be shown.
std::optional<std::string> interstitialCapReason(const InterstitialCaps& caps, int shown, double sinceLast);

// The interstitials a run has shown, against the caps. Times are the caller's clock (seconds,
// never going back: the engine's unscaled time, Host::monotonicSeconds).
class InterstitialPacing {
 public:
  // The line for an interstitial the caps hold back now ("ShowInterstitial(): PlaceholderName
  // PauseBtn capped: <reason>"), or nullopt when it may be shown.
  std::optional<std::string> cappedLine(const InterstitialCaps& caps, PlaceholderName placeholder, double now) const;
  void noteShown(double now);

 private:
  int shown_ = 0;
  double lastAt_ = 0;
};
}  // namespace orin
