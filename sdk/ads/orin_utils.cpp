/*
 * Maps the SDK's banner enumerations onto the ad packages' own values and keeps the run's override
 * of the ads server address. setAdsBaseUrlOverride checks an address and stores it as an engine
 * setting, adsBaseUrlOverride reads it back, and GetDomainStringFromEnum prefers it to what
 * domainBaseUrl gives. Since the setting lives in the current engine, an override can only be
 * stored while one is running.
 */
#include "sdk/ads/orin_utils.h"

#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "sdk/core/orin_constants.h"
#include "sdk/sdk_settings.h"

namespace {
// The override is an option of the run, kept with the engine's settings.
constexpr const char* kBaseUrlSetting = "ads.baseUrl";
}  // namespace

namespace OrinUtils {

// No default size is substituted, so the caller has to handle the missing one.
std::optional<platform::ads::admob::AdSize> GetAdmobBannerSizeFromOrinBannerSize(BannerSize size) {
  using platform::ads::admob::AdSize;
  switch (size) {
    case BannerSize::Banner: return AdSize::Banner;
    case BannerSize::MediumRectangle: return AdSize::MediumRectangle;
    case BannerSize::IABBanner: return AdSize::IABBanner;
    case BannerSize::Leaderboard: return AdSize::Leaderboard;
    case BannerSize::SmartBanner: return AdSize::SmartBanner;
    default: return std::nullopt;
  }
}

platform::ads::admob::AdPosition GetAdmobBannerPosFromOrinBannerPos(BannerPosition position) {
  using platform::ads::admob::AdPosition;
  switch (position) {
    case BannerPosition::Top: return AdPosition::Top;
    case BannerPosition::Bottom: return AdPosition::Bottom;
    case BannerPosition::TopLeft: return AdPosition::TopLeft;
    case BannerPosition::TopRight: return AdPosition::TopRight;
    case BannerPosition::BottomLeft: return AdPosition::BottomLeft;
    case BannerPosition::BottomRight: return AdPosition::BottomRight;
    default: return AdPosition::TopRight;
  }
}

platform::ads::unityads::BannerPosition GetUnityBannerPosFromOrinBannerPos(BannerPosition position) {
  using platform::ads::unityads::BannerPosition;
  // The using line hides the global enumeration of the same name, so the case labels need the
  // leading "::" to name the SDK's values. Top and Bottom become TopCenter and BottomCenter; the
  // four corners keep their names.
  switch (position) {
    case ::BannerPosition::Top: return BannerPosition::TopCenter;
    case ::BannerPosition::Bottom: return BannerPosition::BottomCenter;
    case ::BannerPosition::TopLeft: return BannerPosition::TopLeft;
    case ::BannerPosition::TopRight: return BannerPosition::TopRight;
    case ::BannerPosition::BottomLeft: return BannerPosition::BottomLeft;
    case ::BannerPosition::BottomRight: return BannerPosition::BottomRight;
    default: return BannerPosition::TopRight;
  }
}

std::string GetDomainStringFromEnum(DomainName domain) {
  std::string base = sdk::domainBaseUrl(domain);
  // Tested before the override, so a domain without an address stays without one even when an
  // override is set.
  if (base.empty()) return {};
  if (auto o = sdk::adsBaseUrlOverride()) return *o;
  return base;
}

}  // namespace OrinUtils

namespace sdk {

bool setAdsBaseUrlOverride(std::string url) {
  std::string error;
  // The normalised form is what gets stored. A rejected address returns before the setting is
  // touched, so an earlier override stays in force.
  auto checked = normaliseAdsBaseUrl(url, &error);
  if (!checked) {
    platform::log::error(error);
    return false;
  }
  platform::Engine* engine = platform::Engine::current();
  if (!engine) {
    platform::log::error("Dear Developer, the ads server override needs a running engine; set it after the engine starts");
    return false;
  }
  engine->setSetting(kBaseUrlSetting, std::move(*checked));
  return true;
}

void clearAdsBaseUrlOverride() {
  if (platform::Engine* engine = platform::Engine::current()) engine->setSetting(kBaseUrlSetting, "");
}

std::optional<std::string> adsBaseUrlOverride() {
  platform::Engine* engine = platform::Engine::current();
  const std::string_view value = engine ? engine->setting(kBaseUrlSetting) : std::string_view{};
  // An empty setting and a missing engine both count as no override.
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

}  // namespace sdk
