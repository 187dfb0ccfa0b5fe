/*
 * Ties the SDK's state to the life of an engine. While an engine with the module is current,
 * state() returns that module; otherwise it returns a shared scratch object, reset on each call.
 * When the engine goes, detach empties the static events and instances that would otherwise carry
 * over to the next one.
 */
#include "sdk/sdk_state.h"

#include "platform/core/engine.h"
#include "sdk/ads/cross_promo_banner.h"
#include "sdk/ads/cross_promo_client_controller.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/native/orin_native_alert.h"

namespace sdk {

// Members of SdkState need no line here, as they go with the module; a new static event or
// instance in these classes does.
void SdkState::detach(platform::Engine&) {
  // Events.
  AdMediationServerController::onPopulateOrinAdsParmsCallback.clear();
  OrinAnalyticsServerController::onPopulateOrinAdsParmsCallback.clear();
  CrossPromotionServerController::_onCrossPromoIconLoaded.clear();
  CrossPromotionServerController::_onInterstitialLoaded.clear();
  CrossPromotionServerController::_onCrossPromoBannerLoaded.clear();
  CrossPromoInterstitial::_onAdLoaded.clear();
  CrossPromoInterstitial::_onAdFailedToLoad.clear();
  CrossPromoInterstitial::_onAdFailedToShow.clear();
  CrossPromoInterstitial::_onAdOpening.clear();
  CrossPromoInterstitial::_onAdClosed.clear();
  CrossPromoInterstitial::_onUserEarnedReward.clear();
  // Static instances.
  OrinAnalyticsManager::_instance.reset();
  OrinAdsManager::_instance.reset();
  OrinLogsManager::_instance.reset();
  OrinAllPluginsDonotDestroy::_instance.reset();
  CrossPromotionServerController::live_.reset();
  CrossPromoInterstitial::instance_.reset();
  CrossPromoBanner::instance_.reset();
  CrossPromoClientController::instance_.reset();
  OrinNativeAlertAndroid::orinPopup = {};
}

void addSdkStateToCurrentEngine() {
  if (auto* engine = platform::Engine::current()) engine->addModule<SdkState>();
}

SdkState& state() {
  if (auto* live = platform::Engine::currentModule<SdkState>()) return *live;
  // Not run state: handed out fresh on each call, so nothing written here outlives the call.
  static SdkState scratch;
  // Assignment resets the same object, so a reference kept from an earlier call stays valid but
  // sees its values return to the defaults.
  scratch = SdkState{};
  return scratch;
}

}  // namespace sdk
