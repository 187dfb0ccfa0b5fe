// Unity Ads behind the ads manager's walk: initialisation and the listener, the "video",
// "rewardedVideo" and "Banner" placements, and the listener's reports.
#include "platform/audio/listener.h"
#include "sdk/ads/ad_network_adapters.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace unityads = platform::ads::unityads;

namespace {
// Analytics are optional here: with no live manager the event is skipped and the ad is still
// shown.
void logAnalytics(const std::string& name) {
  if (auto* a = OrinAnalyticsManager::Instance()) a->LogEvent(name);
}
}  // namespace

// The banner is left out although isReady answers for it: it is loaded by intializeUnityBanner and
// neither show nor load handles it.
bool UnityAdsAdapter::serves(AdFormat format) const {
  return format == AdFormat::Interstitial || format == AdFormat::Rewarded;
}

bool UnityAdsAdapter::isReady(AdFormat format) const {
  switch (format) {
    case AdFormat::Interstitial: return unityads::isReady(m_.UnityAdVideoPlacement);
    case AdFormat::Rewarded: return unityads::isReady(m_.UnityAdRewardPlacement);
    case AdFormat::Banner: return unityads::isReady(m_.UnityAdBannerPlacement);
    case AdFormat::NativeRect: return false;
  }
  return false;
}

// True means that a show call was made. False tells the caller that this network showed nothing,
// so the walk can try the next one.
bool UnityAdsAdapter::show(AdFormat format) {
  if (format == AdFormat::Interstitial) return ShowUnityInterstitial();
  if (format == AdFormat::Rewarded) return ShowUnityRewardedAds();
  return false;
}

void UnityAdsAdapter::load(AdFormat format) {
  if (format == AdFormat::Interstitial) RequestUnityInterstitial();
  else if (format == AdFormat::Rewarded) RequestUnityRewardedAds();
}

void UnityAdsAdapter::intializeUnityAds() {
  if (!m_.ShouldProceedForAds()) return;
  if (!hasId(m_._orinAdNetworkIDS._unityAppID)) {
    OrinLogsManager::DebugLog(&m_, "Unity Ads ID Empty");
    return;
  }
  unityads::initialize(*m_._orinAdNetworkIDS._unityAppID, m_._TestMode);
  // The listener goes in before the loads below, so their reports find it in place. A nonzero id
  // means it is already registered; without this test a second initialisation would add another
  // listener and each report would be handled twice.
  if (!listenerId_) {
    // The handlers reach the adapter through the manager instead of capturing this, because the
    // adapter is a member of the manager and dies with it.
    platform::Ref<OrinAdsManager> self(&m_);
    unityads::Listener l;
    l.onReady = [self](const std::string& p) {
      if (auto* m = self.get()) m->unity_.OnUnityAdsReady(p);
    };
    l.onDidError = [self](const std::string& msg) {
      if (auto* m = self.get()) m->unity_.OnUnityAdsDidError(msg);
    };
    l.onDidFailToLoad = [self](const std::string& p, const std::string& msg) {
      if (auto* m = self.get()) m->unity_.OnUnityAdsDidFailToLoad(p, msg);
    };
    l.onDidStart = [self](const std::string& p) {
      if (auto* m = self.get()) m->unity_.OnUnityAdsDidStart(p);
    };
    l.onDidFinish = [self](const std::string& p, unityads::ShowResult r) {
      if (auto* m = self.get()) m->unity_.OnUnityAdsDidFinish(p, r);
    };
    listenerId_ = unityads::addListener(std::move(l));
  }
  loadUnityPlacement(m_.UnityAdVideoPlacement);
  loadUnityPlacement(m_.UnityAdRewardPlacement);
  intializeUnityBanner();
}

void UnityAdsAdapter::intializeUnityBanner() {
  if (!m_.ShouldProceedForAds()) return;
  const auto& m = m_._orinAdType._orinBannerMediation;
  if (!m._isEnabled) {
    OrinLogsManager::DebugLog(&m_, "Unity Banner Ad Disbale");
    return;
  }
  // Only the head of the list counts: with UNITY first the placement is loaded and becomes the
  // current banner network, while with ADMOB first and UNITY second nothing is loaded and
  // _currentBannerNetwork keeps its value.
  if (!m._adNetworkName.empty() && m._adNetworkName.front() == AdNetworkName::UNITY) {
    if (!hasId(m_._orinAdNetworkIDS._unityAppID)) {
      OrinLogsManager::DebugLog(&m_, "Unity App Id empty");
    } else {
      loadUnityPlacement(m_.UnityAdBannerPlacement);
      // Set when the load is asked for, not when it succeeds, so this value alone does not mean
      // that a banner is ready.
      m_._currentBannerNetwork = AdNetworkName::UNITY;
    }
    return;
  }
  OrinLogsManager::DebugLog(&m_, "Unity Banner Ad not at No.1 in list");
}

void UnityAdsAdapter::RequestUnityInterstitial() { loadUnityPlacement(m_.UnityAdVideoPlacement); }

void UnityAdsAdapter::RequestUnityRewardedAds() {
  if (!m_.ShouldProceedForAds()) return;
  loadUnityPlacement(m_.UnityAdRewardPlacement);
}

// The adapter's loads all pass through here, which keeps every request paired with a Requested
// record.
void UnityAdsAdapter::loadUnityPlacement(const std::string& placementId) {
  unityads::load(placementId);
  m_.attempts_.note(AdNetworkName::UNITY, unityFormat(placementId), AttemptResult::Requested);
}

// Interstitial is the fallback, so an id that matches neither the rewarded nor the banner
// placement is recorded under that format as well.
AdFormat UnityAdsAdapter::unityFormat(const std::string& placementId) const {
  if (placementId == m_.UnityAdRewardPlacement) return AdFormat::Rewarded;
  if (placementId == m_.UnityAdBannerPlacement) return AdFormat::Banner;
  return AdFormat::Interstitial;
}

bool UnityAdsAdapter::ShowUnityInterstitial() {
  if (!m_.ShouldProceedForAds()) return false;
  if (!hasId(m_._orinAdNetworkIDS._unityAppID)) {
    OrinLogsManager::DebugLog(&m_, "Unity Ads ID Empty");
    return false;
  }
  // NotReady is recorded only at this point; a refusal by the configuration or for a missing id
  // returns earlier and leaves no attempt record.
  if (!isReady(AdFormat::Interstitial)) {
    OrinLogsManager::DebugLog(&m_, "Unity Ad not available");
    m_.attempts_.note(AdNetworkName::UNITY, AdFormat::Interstitial, AttemptResult::NotReady);
    return false;
  }
  logAnalytics("ShowUnityInterstitial");
  unityads::show();
  m_.attempts_.note(AdNetworkName::UNITY, AdFormat::Interstitial, AttemptResult::Shown);
  return true;
}

// True only says that the video was started. The reward is decided later, when OnUnityAdsDidFinish
// receives the result.
bool UnityAdsAdapter::ShowUnityRewardedAds() {
  if (!m_.ShouldProceedForAds()) return false;
  if (!hasId(m_._orinAdNetworkIDS._unityAppID)) {
    OrinLogsManager::DebugLog(&m_, "Unity Ads ID Empty");
    return false;
  }
  if (!isReady(AdFormat::Rewarded)) {
    OrinLogsManager::DebugLog(&m_, "Unity Rewarded Ad not available");
    m_.attempts_.note(AdNetworkName::UNITY, AdFormat::Rewarded, AttemptResult::NotReady);
    return false;
  }
  logAnalytics("ShowUnityRewardedAds");
  unityads::show(m_.UnityAdRewardPlacement);
  m_.attempts_.note(AdNetworkName::UNITY, AdFormat::Rewarded, AttemptResult::Shown);
  return true;
}

void UnityAdsAdapter::OnUnityAdsReady(const std::string& placementId) {
  OrinLogsManager::DebugLog(&m_, "Unity ads: OnUnityAdsReady " + placementId);
  m_.attempts_.note(AdNetworkName::UNITY, unityFormat(placementId), AttemptResult::Loaded);
  // Uses find and not operator[], so a placement that never failed gets no retry entry just by
  // loading.
  if (auto it = m_.unityRetries_.find(placementId); it != m_.unityRetries_.end()) m_.loadSucceeded(it->second);
}

void UnityAdsAdapter::OnUnityAdsDidFailToLoad(const std::string& placementId, const std::string& message) {
  // The message itself was logged by OnUnityAdsDidError.
  m_.attempts_.note(AdNetworkName::UNITY, unityFormat(placementId), AttemptResult::Failed, message);
  // operator[] creates the entry at the first failure, and later failures of the same placement
  // count on in it. std::map keeps references to its elements valid when others are added, so one
  // placement's entry is not moved by another's failure.
  if (m_._RetryFailedLoads)
    m_.retryLoad(m_.unityRetries_[placementId], "Unity placement " + placementId, &OrinAdsManager::reloadUnityPlacement,
              placementId);
}

void UnityAdsAdapter::OnUnityAdsDidError(const std::string& message) {
  OrinLogsManager::DebugLogError(&m_, "Unity ads: OnUnityAdsDidError " + message);
}

void UnityAdsAdapter::OnUnityAdsDidStart(const std::string&) {}

void UnityAdsAdapter::OnUnityAdsDidFinish(const std::string& placementId, unityads::ShowResult showResult) {
  OrinLogsManager::DebugLog(&m_, "Unity Ads: OnUnityAdsDidFinish() " + placementId +
                                      std::string(unityads::showResultName(showResult)));
  // Any result but Finished ends here, so a rewarded video that was cut short pays nothing.
  // Finished on the "video" placement only lifts the audio pause; on "rewardedVideo" it also runs
  // the stored completion callback.
  if (showResult != unityads::ShowResult::Finished) return;
  platform::AudioListener::setPause(false);
  if (placementId == m_.UnityAdRewardPlacement) m_.callRewardedComplete();
}

void UnityAdsAdapter::removeListener() {
  if (listenerId_) unityads::removeListener(listenerId_);
  // Zero means not registered: a second call then does nothing, and intializeUnityAds can register
  // a listener again.
  listenerId_ = 0;
}
