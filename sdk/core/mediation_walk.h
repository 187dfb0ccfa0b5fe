// The walk of a placement's networks, shared by the engine's ads manager and orin::Session, so
// both pass over the same networks and write the same lines. The caller owns the networks: it
// says which ones have code for the format and shows an ad on one.
//
// placementNetworks: the networks configured for a placement, or nullopt; either way one line,
//   "<walk>PlaceholderName <name> Found" or "... Not Found Write in Json Server File or in Code".
// walkNetworks: in the list's order, a network that `serves` the format is logged as Found and
//   asked to `show`; the first that shows ends the walk. The others: Facebook is named in
//   configurations but has no code (logged as Found, passed over); AppLovin and ironSource are
//   passed over silently; anything else (Vungle, MoPub, NONE, the cross-promotion for a video)
//   is logged as Not Found, and for a rewarded video ends the walk (Stopped: the game shows no
//   "not available" alert then).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdk/core/orin_ad_types.h"

namespace orin {

inline constexpr const char* kInterstitialWalk = "ShowInterstitial(): ";
inline constexpr const char* kRewardedWalk = "ShowRewardedVideo(): ";

using WalkLog = std::function<void(const std::string&)>;

std::optional<std::vector<AdNetworkName>> placementNetworks(const std::vector<PlaceHolder>& list, PlaceholderName name,
                                                            const char* walk, const WalkLog& log);

enum class WalkEnd { Shown, Stopped, Exhausted };

struct WalkNetworks {
  std::function<bool(AdNetworkName)> serves;  // has code for the walk's format
  std::function<bool(AdNetworkName)> show;    // shows an ad now; false: none ready (it says why)
};

WalkEnd walkNetworks(const char* walk, bool rewarded, const std::vector<AdNetworkName>& networks,
                     const WalkNetworks& on, const WalkLog& log);

}  // namespace orin
