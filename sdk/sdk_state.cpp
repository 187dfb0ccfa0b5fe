#include "sdk/sdk_state.h"

#include "platform/core/engine.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/native/orin_native_alert.h"

namespace sdk {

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
  // Static instances that are public; the private ones (the ads manager's, the log gate's, the
  // cross-promotion widgets') resolve null once their object died with the engine's scenes.
  OrinAnalyticsManager::_instance.reset();
  OrinNativeAlertAndroid::orinPopup = {};
}

void addSdkStateToCurrentEngine() {
  if (auto* engine = platform::Engine::current()) engine->addModule<SdkState>();
}

SdkState& state() {
  if (auto* live = platform::Engine::currentModule<SdkState>()) return *live;
  // Not run state: handed out fresh on each call, so nothing written here outlives the call.
  static SdkState scratch;
  scratch = SdkState{};
  return scratch;
}

}  // namespace sdk
