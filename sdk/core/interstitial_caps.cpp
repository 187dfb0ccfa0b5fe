/*
 * Checks the session cap, then the spacing cap, and words the reason for holding an interstitial
 * back. InterstitialPacing feeds the check its own count and last time, which change only in
 * noteShown, so a caller must report each interstitial shown.
 */
#include "sdk/core/interstitial_caps.h"

#include <cmath>

#include "sdk/core/mediation_walk.h"
#include "sdk/core/orin_names.h"

namespace orin {

std::optional<std::string> interstitialCapReason(const InterstitialCaps& caps, int shown, double sinceLast) {
  if (caps.maxPerSession > 0 && shown >= caps.maxPerSession)
    return std::to_string(shown) + " interstitials shown this session, InterstitialMaxPerSession is " +
           std::to_string(caps.maxPerSession);
  // Before the first interstitial there is no real last time, so the gap is not tested.
  if (caps.minSecondsBetween > 0 && shown > 0 && sinceLast < caps.minSecondsBetween)
    return OrinUtils::DecimalText(std::floor(sinceLast * 10) / 10) +
           " s since the last interstitial, InterstitialMinSecondsBetween is " +
           OrinUtils::DecimalText(caps.minSecondsBetween) + " s";
  return std::nullopt;
}

std::optional<std::string> InterstitialPacing::cappedLine(const InterstitialCaps& caps, PlaceholderName placeholder,
                                                          double now) const {
  const auto why = interstitialCapReason(caps, shown_, now - lastAt_);
  if (!why) return std::nullopt;
  return std::string(kInterstitialWalk) + "PlaceholderName " + enumName(placeholder) + " capped: " + *why;
}

void InterstitialPacing::noteShown(double now) {
  ++shown_;
  lastAt_ = now;
}

}  // namespace orin
