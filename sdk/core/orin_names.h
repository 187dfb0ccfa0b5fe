// OrinUtils, the engine-free half: conversions between configuration strings and the ads
// enumerations, the names of those enumerations, and the numbers the SDK writes into addresses.
// Every string is matched exactly (case-sensitive, whole string); an absent input (nullopt)
// matches nothing. No state except RandomQueryNumber's generator. Part of the core (orin_sdk);
// the binding's sdk/ads/orin_utils.h adds what the engine's network packages take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/core/orin_ad_types.h"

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
// A fresh number in [0, 100) as plain decimal text ("42.17..."), for the "?random=" query that
// keeps caches between the game and the ads server from answering. Main thread only (one
// shared generator).
std::string RandomQueryNumber();
// Plain decimal notation (never "1e+21"), the shortest form that reads back to the same value.
std::string DecimalText(double value);
}  // namespace OrinUtils
