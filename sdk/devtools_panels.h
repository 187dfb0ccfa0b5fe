// The SDK's panels in the developer tools (platform/devtools/devtools.h): "Ads",
// "Analytics" and "Cross-promotion". Each manager adds its panel when it becomes the live
// instance and removes it when it goes; the panel holds a Ref, so a panel read after its
// manager is gone shows nothing.
//
//   Ads:             configuration {source (ad_attempts.h), settled, enabled, testMode,
//                    retryFailedLoads}; interstitials and rewarded: per placement its network
//                    order, each network with its last attempt for that format {network, last,
//                    at, detail}; banner and nativeRect the same for their network lists.
//   Analytics:       configuration {source, enabled, debugMode, key ("set" or "not set": the
//                    key itself is a secret and is never shown), sessionStarted},
//                    pendingEvents, lastEvents (newest first: name, time, outcome).
//   Cross-promotion: group, enabled (the server's switch answer), passRunning, and the
//                    package identifiers of the last icon, interstitial and banner lists.
#pragma once

#include "platform/core/fields.h"

class OrinAdsManager;
class OrinAnalyticsManager;
class CrossPromotionServerController;

namespace sdk {
inline constexpr const char* kAdsPanel = "Ads";
inline constexpr const char* kAnalyticsPanel = "Analytics";
inline constexpr const char* kCrossPromoPanel = "Cross-promotion";

void addAdsPanel(OrinAdsManager& manager);
void addAnalyticsPanel(OrinAnalyticsManager& manager);
void addCrossPromoPanel(CrossPromotionServerController& controller);
}  // namespace sdk
