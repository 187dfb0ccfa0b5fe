// The in-house cross-promotion interstitial (ORINADS) behind the ads manager's walk. The widget
// loads itself (cross_promo_interstitial.h); the adapter shows it, keeping the AdMob views off the
// screen while it is up, and follows its events.
#include "sdk/ads/ad_network_adapters.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/ads/orin_logs_manager.h"

bool CrossPromoAdapter::isReady(AdFormat format) const {
  auto* cross = CrossPromoInterstitial::Instance();
  return format == AdFormat::Interstitial && cross && cross->_isLoaded;
}

// Any other format gets false before an attempt is noted.
bool CrossPromoAdapter::show(AdFormat format) { return format == AdFormat::Interstitial && ShowOrinAdsInterstitial(); }

void CrossPromoAdapter::intializeOrinVrossPromotion() {
  // loaded_ stands for all three subscriptions, which are made and dropped together, so a repeated
  // call doesn't subscribe twice.
  if (!m_.ShouldProceedForAds() || loaded_.connected()) return;
  loaded_ = CrossPromoInterstitial::_onAdLoaded.connect(this, &CrossPromoAdapter::CrossPromoInterstitial__onAdLoaded);
  opening_ =
      CrossPromoInterstitial::_onAdOpening.connect(this, &CrossPromoAdapter::CrossPromoInterstitial__onAdOpening);
  closed_ = CrossPromoInterstitial::_onAdClosed.connect(this, &CrossPromoAdapter::CrossPromoInterstitial__onAdClosed);
}

// Dropping loaded_ as well lets intializeOrinVrossPromotion subscribe again later.
void CrossPromoAdapter::unsubscribeCrossPromo() {
  loaded_.disconnect();
  opening_.disconnect();
  closed_.disconnect();
}

bool CrossPromoAdapter::ShowOrinAdsInterstitial() {
  if (!m_.ShouldProceedForAds()) return false;
  auto* cross = CrossPromoInterstitial::Instance();
  if (!cross || !cross->_isLoaded) {
    OrinLogsManager::DebugLog(&m_, "OrinAd Ad not available");
    m_.attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::NotReady);
    return false;
  }
  // The views are hidden and the flag set before the widget opens, so that a close event raised
  // from inside showInterstitial would still find both to undo.
  showAdmobViews(false);
  m_._isCrossInterVisible = true;
  cross->showInterstitial();
  // Noted as soon as the call returns, without waiting for the opening event.
  m_.attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::Shown);
  return true;
}

// Counts one Loaded attempt per event from the widget, not per interstitial shown.
void CrossPromoAdapter::CrossPromoInterstitial__onAdLoaded(std::string type) {
  OrinLogsManager::DebugLog(&m_, "_onAdLoaded: " + type);
  m_.attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::Loaded);
}

void CrossPromoAdapter::CrossPromoInterstitial__onAdOpening(std::string) {}

// Reverses what ShowOrinAdsInterstitial did before opening the widget: the flag first, then the
// views.
void CrossPromoAdapter::CrossPromoInterstitial__onAdClosed(std::string) {
  m_._isCrossInterVisible = false;
  showAdmobViews(true);
}

// Hiding and showing pass the same tests, read afresh on each call. If _isDevBannerHide becomes
// true while the interstitial is up, the close leaves the banner hidden; a view whose slot has
// moved to another network, or that is null, is also left alone.
void CrossPromoAdapter::showAdmobViews(bool shown) {
  auto apply = [shown](platform::ads::admob::BannerView& view) { shown ? view.show() : view.hide(); };
  if (!m_._isDevBannerHide && m_._currentBannerNetwork == AdNetworkName::ADMOB && !m_.bannerView.isNull())
    apply(m_.bannerView);
  if (!m_._isDevNativeHide && m_._currentNativeRectNetwork == AdNetworkName::ADMOB && !m_.nativeRectView.isNull())
    apply(m_.nativeRectView);
}
