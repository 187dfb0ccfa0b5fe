/*
 * Keeps two privacy values as integers in the player prefs and works out from them, at each call,
 * what ads and analytics may do. Nothing is cached here, so each setter writes the store first and
 * only then calls passPrivacyToNetworks, which reads the values back through the same getters.
 */
#include "sdk/consent.h"

#include "platform/ads/admob.h"
#include "platform/ads/unityads.h"
#include "platform/prefs/prefs_module.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace {
constexpr const char* kConsentKey = "OrinConsent";
constexpr const char* kChildKey = "OrinChildDirected";
constexpr const char* kSelf = "OrinConsent";
}  // namespace

namespace sdk {

ConsentState consent() {
  return consentFromStored(platform::PlayerPrefs::GetInt(kConsentKey, 0));
}

bool childDirected() { return platform::PlayerPrefs::GetInt(kChildKey, 0) == 1; }

void setConsent(ConsentState state) {
  // A value cast from some other integer, say 7, is stored as Unknown and so permits nothing.
  if (state != ConsentState::Granted && state != ConsentState::Denied) state = ConsentState::Unknown;
  platform::PlayerPrefs::SetInt(kConsentKey, static_cast<int32_t>(state));
  OrinLogsManager::DebugLog(kSelf, std::string("consent ") + consentName(state));
  passPrivacyToNetworks();
  if (auto* a = OrinAnalyticsManager::Instance()) a->onConsentChanged();
}

void setChildDirected(bool value) {
  platform::PlayerPrefs::SetInt(kChildKey, value ? 1 : 0);
  OrinLogsManager::DebugLog(kSelf, std::string("child-directed ") + (value ? "yes" : "no"));
  // The analytics manager is not told, because analyticsAllowed() depends on consent alone.
  passPrivacyToNetworks();
}

bool personalisedAdsAllowed() { return consent() == ConsentState::Granted && !childDirected(); }
bool analyticsAllowed() { return consent() == ConsentState::Granted; }

void passPrivacyToNetworks() {
  const platform::ads::Privacy privacy{personalisedAdsAllowed(), childDirected()};
  platform::ads::admob::setPrivacy(privacy);
  platform::ads::unityads::setPrivacy(privacy);
}

}  // namespace sdk
