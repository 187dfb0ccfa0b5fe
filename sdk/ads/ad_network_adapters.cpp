#include "sdk/ads/ad_network_adapters.h"

#include "platform/ads/unityads.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/orin_ads_manager.h"

bool AdmobAdapter::serves(AdFormat format) const {
  return format == AdFormat::Interstitial || format == AdFormat::Rewarded;
}

bool AdmobAdapter::isReady(AdFormat format) const {
  if (format == AdFormat::Interstitial) return !m_.AM_Interstitial.isNull() && m_.AM_Interstitial.isLoaded();
  if (format == AdFormat::Rewarded) return !m_.AM_rewardedAd.isNull() && m_.AM_rewardedAd.isLoaded();
  return false;
}

bool AdmobAdapter::show(AdFormat format) {
  if (format == AdFormat::Interstitial) return m_.showAdmobInterstitial();
  if (format == AdFormat::Rewarded) return m_.showAdmobRewardedAds();
  return false;
}

void AdmobAdapter::load(AdFormat format) {
  if (format == AdFormat::Interstitial) m_.RequestAdmobInterstitial();
  else if (format == AdFormat::Rewarded) m_.RequestAdmobRewardedVideo();
}

bool UnityAdsAdapter::serves(AdFormat format) const {
  return format == AdFormat::Interstitial || format == AdFormat::Rewarded;
}

bool UnityAdsAdapter::isReady(AdFormat format) const {
  switch (format) {
    case AdFormat::Interstitial: return platform::ads::unityads::isReady(m_.UnityAdVideoPlacement);
    case AdFormat::Rewarded: return platform::ads::unityads::isReady(m_.UnityAdRewardPlacement);
    case AdFormat::Banner: return platform::ads::unityads::isReady(m_.UnityAdBannerPlacement);
    case AdFormat::NativeRect: return false;
  }
  return false;
}

bool UnityAdsAdapter::show(AdFormat format) {
  if (format == AdFormat::Interstitial) return m_.ShowUnityInterstitial();
  if (format == AdFormat::Rewarded) return m_.ShowUnityRewardedAds();
  return false;
}

void UnityAdsAdapter::load(AdFormat format) {
  if (format == AdFormat::Interstitial) m_.RequestUnityInterstitial();
  else if (format == AdFormat::Rewarded) m_.RequestUnityRewardedAds();
}

bool CrossPromoAdapter::isReady(AdFormat format) const {
  auto* cross = CrossPromoInterstitial::Instance();
  return format == AdFormat::Interstitial && cross && cross->_isLoaded;
}

bool CrossPromoAdapter::show(AdFormat format) { return format == AdFormat::Interstitial && m_.ShowOrinAdsInterstitial(); }
