// OrinUtils, the engine's half: from the ads enumerations to what the engine's ad-network
// packages take, and the base address of a domain with the run's override applied. The
// conversions from configuration strings are the core's (sdk/core/orin_names.h). No state;
// main thread for the address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/admob.h"
#include "platform/ads/unityads.h"
#include "sdk/core/orin_names.h"

namespace OrinUtils {
// NONE, 0 and any value outside the enumeration give no size.
std::optional<platform::ads::admob::AdSize> GetAdmobBannerSizeFromOrinBannerSize(BannerSize size);
// Center, NONE and any other value give TopRight.
platform::ads::admob::AdPosition GetAdmobBannerPosFromOrinBannerPos(BannerPosition position);
platform::ads::unityads::BannerPosition GetUnityBannerPosFromOrinBannerPos(BannerPosition position);
// The base address of the domain (with the --ads-base-url override applied), or "" for NONE and
// any value outside the enumeration.
std::string GetDomainStringFromEnum(DomainName domain);
}  // namespace OrinUtils
