// OrinUtils: conversions from configuration strings to the ads enumerations and from those to
// what the ad-network client packages take. Every string is matched exactly (case-sensitive,
// whole string); an absent input (nullopt) matches nothing. No state; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/admob.h"
#include "platform/ads/unityads.h"
#include "sdk/ads/orin_ad_types.h"

namespace OrinUtils {
// Unknown strings, "Vungle" included, give NONE.
AdNetworkName GetNetworkNameEnumFromString(std::optional<std::string_view> text);
// The twenty enumerator names; anything else gives NONE.
PlaceholderName GetPlaceholderNameEnumFromString(std::optional<std::string_view> text);
// The configuration spells centre positions "TopCentre"/"BottomCentre"; anything else, absent
// included, gives Top (never NONE or Center).
BannerPosition GetBannerPositionEnumFromString(std::optional<std::string_view> text);
// Anything unrecognised, absent included, gives Banner.
BannerSize GetBannerSizeEnumFromString(std::optional<std::string_view> text);
// NONE, 0 and any value outside the enumeration give no size.
std::optional<platform::ads::admob::AdSize> GetAdmobBannerSizeFromOrinBannerSize(BannerSize size);
// Center, NONE and any other value give TopRight.
platform::ads::admob::AdPosition GetAdmobBannerPosFromOrinBannerPos(BannerPosition position);
platform::ads::unityads::BannerPosition GetUnityBannerPosFromOrinBannerPos(BannerPosition position);
// The base address of the domain (with the --ads-base-url override applied), or "" for NONE and
// any value outside the enumeration.
std::string GetDomainStringFromEnum(DomainName domain);
// A fresh number in [0, 100) as plain decimal text ("42.17..."), for the "?random=" query that
// keeps caches between the game and the ads server from answering. Main thread only (one
// shared generator).
std::string RandomQueryNumber();
// Plain decimal notation (never "1e+21"), the shortest form that reads back to the same value.
std::string DecimalText(double value);
}  // namespace OrinUtils
