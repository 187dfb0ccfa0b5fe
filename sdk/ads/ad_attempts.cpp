/*
 * Keeps one record per network and format, each new attempt replacing the one before, and gives
 * the two enums their display words.
 */
#include "sdk/ads/ad_attempts.h"

#include "platform/core/time.h"

const char* adFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::Banner: return "banner";
    case AdFormat::NativeRect: return "nativeRect";
  }
  // Reached only by a value outside the enumerators, such as an integer 9 cast to AdFormat.
  return "?";
}

const char* attemptResultName(AttemptResult result) {
  switch (result) {
    case AttemptResult::Requested: return "requested";
    case AttemptResult::Loaded: return "loaded";
    case AttemptResult::Failed: return "failed";
    case AttemptResult::Shown: return "shown";
    case AttemptResult::NotReady: return "not ready";
  }
  return "?";
}

void AdAttempts::note(AdNetworkName network, AdFormat format, AttemptResult result, std::string detail) {
  last_[{static_cast<int32_t>(network), static_cast<int32_t>(format)}] =
      AdAttempt{result, platform::Time::unscaledTime(), std::move(detail)};
}

// The pointer leads into the map, whose entries don't move: a later note() for the same pair
// changes the record it shows.
const AdAttempt* AdAttempts::last(AdNetworkName network, AdFormat format) const {
  auto it = last_.find({static_cast<int32_t>(network), static_cast<int32_t>(format)});
  return it == last_.end() ? nullptr : &it->second;
}
