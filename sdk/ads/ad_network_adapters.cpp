/*
 * Starts AdMob, Unity Ads and the cross-promotion interstitial, requests and shows their ads, and
 * turns their callbacks into attempt records, retries and rewards. The ids, ad objects, retry
 * records and current-network marks are shared state on the manager, reached through m_. A request
 * leaves through initialize() or load(); the answer comes back to a handler, which notes it in
 * attempts_ and, for AdMob and Unity, calls loadSucceeded() or retryLoad(). show() returns false
 * when it put nothing up, so a caller can try another network. initialize() has to run first,
 * since it creates the AdMob interstitial and connects the Unity and cross-promotion callbacks.
 */
#include "sdk/ads/ad_network_adapters.h"

#include "platform/audio/listener.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/ads/orin_constants.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace admob = platform::ads::admob;
namespace unityads = platform::ads::unityads;

namespace {
// Drops the event when there is no analytics manager, so showing an ad does not depend on
// analytics being up.
void logAnalytics(const std::string& name) {
  if (auto* a = OrinAnalyticsManager::Instance()) a->LogEvent(name);
}
}  // namespace

// ---- AdMob ------------------------------------------------------------------------------------

bool AdmobAdapter::serves(AdFormat format) const {
  // Banner and NativeRect are left out because show() and load() have no branch for them; AdMob
  // starts both views from initializeAdmob() instead.
  return format == AdFormat::Interstitial || format == AdFormat::Rewarded;
}

bool AdmobAdapter::isReady(AdFormat format) const {
  // isNull() has to come first: before initialization, or when the id is missing, there may be no
  // ad object to ask isLoaded().
  if (format == AdFormat::Interstitial) return !m_.AM_Interstitial.isNull() && m_.AM_Interstitial.isLoaded();
  if (format == AdFormat::Rewarded) return !m_.AM_rewardedAd.isNull() && m_.AM_rewardedAd.isLoaded();
  return false;
}

bool AdmobAdapter::show(AdFormat format) {
  if (format == AdFormat::Interstitial) return showAdmobInterstitial();
  if (format == AdFormat::Rewarded) return showAdmobRewardedAds();
  return false;
}

void AdmobAdapter::load(AdFormat format) {
  if (format == AdFormat::Interstitial) RequestAdmobInterstitial();
  else if (format == AdFormat::Rewarded) RequestAdmobRewardedVideo();
}

// The application id goes first because the package is initialized there, before the first ad
// request. Each later step checks its own id, and the two views their own switch, so a format that
// is turned off or not configured is skipped without holding back the others.
void AdmobAdapter::initializeAdmob() {
  intializeAdmobAppID();
  intializeAdmobBanner();
  intializeAdmobInterstitial();
  RequestAdmobRewardedVideo();
  intializeAdmobNativeRect();
}

void AdmobAdapter::intializeAdmobAppID() {
  if (!m_.ShouldProceedForAds()) return;
  // The id is an optional that is dereferenced below, so hasId() has to pass first. It is tested
  // before the test id is put in, so test mode still needs an id in the configuration.
  if (!hasId(m_._orinAdNetworkIDS._admobAppID)) {
    OrinLogsManager::DebugLog(&m_, "Admob App Id empty");
    return;
  }
  // Overwrites the manager's configuration rather than a local copy, so later readers of this id
  // see the test value too.
  if (m_._TestMode) m_._orinAdNetworkIDS._admobAppID = OrinConstants::ADMOB_TEST_APP_ID;
  admob::initialize(*m_._orinAdNetworkIDS._admobAppID);
}

void AdmobAdapter::intializeAdmobBanner() {
  if (!m_.ShouldProceedForAds()) return;
  const auto& m = m_._orinAdType._orinBannerMediation;
  // The unit id is passed by reference and may be replaced by the test unit; the mediation record
  // is only read. The four texts follow the order of the fields in ViewTexts.
  auto view = makeAdmobView(m._isEnabled, m._adNetworkName, m._size, m._position, m_._orinAdNetworkIDS._admobBannerID,
                            {"Banner Ad Disbale", "Admob Banner Ad not at No.1 in list", "AdmobBanner Id empty",
                             "Dear Developer set a banner size: the banner has none"});
  // Returning here leaves an earlier bannerView and _currentBannerNetwork as they were; they
  // change only once a new view has been built.
  if (view.isNull()) return;
  m_.bannerView = std::move(view);
  RequestAdmobBanner();
}

// Runs the checks in a fixed order and logs the text of the first that fails, so one call gives
// one reason. With networks {UNITY, ADMOB} and the view enabled, it logs notFirst and returns a
// null view, even if the unit and size are fine.
admob::BannerView AdmobAdapter::makeAdmobView(bool enabled, const std::vector<AdNetworkName>& networks,
                                                BannerSize size, BannerPosition position,
                                                std::optional<std::string>& unit, const ViewTexts& texts) {
  if (!enabled) {
    OrinLogsManager::DebugLog(&m_, texts.disabled);
    return {};
  }
  // empty() guards front(), which is undefined on an empty vector. An empty list is therefore
  // reported like one that starts with another network.
  if (networks.empty() || networks.front() != AdNetworkName::ADMOB) {
    OrinLogsManager::DebugLog(&m_, texts.notFirst);
    return {};
  }
  if (!hasId(unit)) {
    OrinLogsManager::DebugLog(&m_, texts.noUnit);
    return {};
  }
  auto adSize = OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(size);
  if (!adSize) {
    // Only an editor-set record can lack a size; the package needs one.
    OrinLogsManager::DebugLogError(&m_, texts.noSize);
    return {};
  }
  // Both views use the published test banner unit in test mode.
  if (m_._TestMode) unit = OrinConstants::ADMOB_TEST_BANNER_ID;
  // Both dereferences rely on the checks above: hasId() for the unit and the test of adSize for
  // the size.
  return admob::BannerView(*unit, *adSize, OrinUtils::GetAdmobBannerPosFromOrinBannerPos(position));
}

void AdmobAdapter::RequestAdmobBanner() {
  if (!m_.ShouldProceedForAds() || m_.bannerView.isNull()) return;
  m_.bannerView.load(admob::AdRequest{});
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Banner, AttemptResult::Requested);
  // The mark is set when the ad is requested, without waiting for it to load. The cross-promotion
  // adapter reads it to decide whether the AdMob banner is the one to hide and show again.
  m_._currentBannerNetwork = AdNetworkName::ADMOB;
}

// Creates the interstitial object once per initialization; later loads go straight to
// RequestAdmobInterstitial() and reuse it.
void AdmobAdapter::intializeAdmobInterstitial() {
  if (!m_.ShouldProceedForAds()) return;
  if (!hasId(m_._orinAdNetworkIDS._admobInterstitialID)) {
    OrinLogsManager::DebugLog(&m_, "AdmobInterstitial ID Empty");
    return;
  }
  if (m_._TestMode) m_._orinAdNetworkIDS._admobInterstitialID = OrinConstants::ADMOB_TEST_INTERSTITIAL_ID;
  m_.AM_Interstitial = admob::InterstitialAd(*m_._orinAdNetworkIDS._admobInterstitialID);
  // The ids belong to handlers on the previous ad object, and the new one has none yet. Without
  // this reset RequestAdmobInterstitial() would skip adding them, and neither a load nor a failure
  // would reach the attempts or the retry.
  m_.interstitialLoadedId_ = m_.interstitialFailedId_ = 0;
  RequestAdmobInterstitial();
}

void AdmobAdapter::RequestAdmobInterstitial() {
  if (!m_.ShouldProceedForAds() || m_.AM_Interstitial.isNull()) return;
  // One pair of handlers per ad object: reloads reuse it, and a second pair would double
  // every report.
  if (!m_.interstitialLoadedId_) {
    // The handlers capture a Ref instead of this, because a package callback may arrive after the
    // manager has gone; the test of get() then skips the call.
    platform::Ref<OrinAdsManager> self(&m_);
    m_.interstitialLoadedId_ = m_.AM_Interstitial.onAdLoaded().add([self](const admob::AdLoadedArgs& a) {
      if (auto* m = self.get()) m->admob_.AM_Interstitial_OnAdLoaded(a);
    });
    m_.interstitialFailedId_ = m_.AM_Interstitial.onAdFailedToLoad().add([self](const admob::AdErrorArgs& a) {
      if (auto* m = self.get()) m->admob_.AM_Interstitial_OnAdFailedToLoad(a);
    });
  }
  // Loading comes after the handlers are in place, so that a quick answer is not missed.
  m_.AM_Interstitial.load(admob::AdRequest{});
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Requested);
}

// Follows the same rule as the banner but reads the native rectangle's own mediation record and
// unit id, so either view can be on while the other is off. In test mode makeAdmobView() gives
// both the same test banner unit.
void AdmobAdapter::intializeAdmobNativeRect() {
  if (!m_.ShouldProceedForAds()) return;
  const auto& m = m_._orinAdType._orinNativeRectMediation;
  auto view = makeAdmobView(m._isEnabled, m._adNetworkName, m._size, m._position, m_._orinAdNetworkIDS._admobNativeRectID,
                            {"Admob Native Rect Disbale", "Admob Native Rect Ad not at No.1 in list",
                             "Admob Native Rect Id empty", "Dear Developer set a native rectangle size: it has none"});
  if (view.isNull()) return;
  m_.nativeRectView = std::move(view);
  RequestAdmobNativeRect();
}

void AdmobAdapter::RequestAdmobNativeRect() {
  if (!m_.ShouldProceedForAds() || m_.nativeRectView.isNull()) return;
  m_.nativeRectView.load(admob::AdRequest{});
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::NativeRect, AttemptResult::Requested);
  m_._currentNativeRectNetwork = AdNetworkName::ADMOB;
}

// The two refusals leave different traces: a missing id is only logged, while an ad that has not
// loaded is noted as NotReady in the attempts. True means show() was called on a loaded ad.
bool AdmobAdapter::showAdmobInterstitial() {
  if (!m_.ShouldProceedForAds()) return false;
  if (!hasId(m_._orinAdNetworkIDS._admobInterstitialID)) {
    OrinLogsManager::DebugLog(&m_, "AdmobInterstitial ID Empty");
    return false;
  }
  if (m_.AM_Interstitial.isNull() || !m_.AM_Interstitial.isLoaded()) {
    m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::NotReady);
    return false;
  }
  m_.AM_Interstitial.show();
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Shown);
  return true;
}

void AdmobAdapter::AM_Interstitial_OnAdLoaded(const admob::AdLoadedArgs& args) {
  OrinLogsManager::DebugLog(&m_, "AM_Interstitial_OnAdLoaded " + args.text());
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Loaded);
  m_.loadSucceeded(m_.interstitialRetry_);
}

// The retry works on the interstitial's own record, apart from the rewarded one, so failures of
// one format do not count against the other. The last argument is empty because this reload needs
// no placement; Unity passes its placement id there.
void AdmobAdapter::AM_Interstitial_OnAdFailedToLoad(const admob::AdErrorArgs& args) {
  OrinLogsManager::DebugLog(&m_, "AM_Interstitial_OnAdFailedToLoad " + args.message);
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Failed, args.message);
  m_.retryLoad(m_.interstitialRetry_, "AdMob interstitial", &OrinAdsManager::reloadAdmobInterstitial, {});
}

bool AdmobAdapter::showAdmobRewardedAds() {
  if (!m_.ShouldProceedForAds()) return false;
  if (!hasId(m_._orinAdNetworkIDS._admobRewardedID)) {
    OrinLogsManager::DebugLog(&m_, "AdmobRewarded ID Empty");
    return false;
  }
  if (m_.AM_rewardedAd.isNull() || !m_.AM_rewardedAd.isLoaded()) {
    m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::NotReady);
    return false;
  }
  // The event is sent after the readiness test, so it counts shows and not refused calls.
  logAnalytics("showAdmobRewardedAds");
  m_.AM_rewardedAd.show();
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Shown);
  return true;
}

// Builds a new RewardedAd for each request, since a rewarded object serves a single show. This is
// also the reload path, so the new object needs its full set of handlers each time; no handler ids
// are kept as they are for the interstitial.
void AdmobAdapter::RequestAdmobRewardedVideo() {
  if (!m_.ShouldProceedForAds()) return;
  if (!hasId(m_._orinAdNetworkIDS._admobRewardedID)) {
    OrinLogsManager::DebugLog(&m_, "Admob Rewarded ID Empty");
    return;
  }
  if (m_._TestMode) m_._orinAdNetworkIDS._admobRewardedID = OrinConstants::ADMOB_TEST_REWARDED_ID;
  // Replaces the previous object, including an ad that was loaded but not yet shown. Until the new
  // load finishes, isReady(Rewarded) is false.
  m_.AM_rewardedAd = admob::RewardedAd(*m_._orinAdNetworkIDS._admobRewardedID);
  platform::Ref<OrinAdsManager> self(&m_);
  m_.AM_rewardedAd.onAdLoaded().add([self](const admob::AdLoadedArgs& a) {
    if (auto* m = self.get()) m->admob_.HandleRewardedAdLoaded(a);
  });
  m_.AM_rewardedAd.onAdFailedToLoad().add([self](const admob::AdErrorArgs& a) {
    if (auto* m = self.get()) m->admob_.HandleRewardedAdFailedToLoad(a);
  });
  m_.AM_rewardedAd.onAdOpening().add([self] {
    if (auto* m = self.get()) m->admob_.HandleRewardedAdOpening();
  });
  m_.AM_rewardedAd.onAdFailedToShow().add([self](const admob::AdErrorArgs& a) {
    if (auto* m = self.get()) m->admob_.HandleRewardedAdFailedToShow(a);
  });
  // The reward and the close are separate events: a viewer who leaves early causes a close without
  // a reward, so the payout must hang on this one.
  m_.AM_rewardedAd.onUserEarnedReward().add([self](const admob::Reward& r) {
    if (auto* m = self.get()) m->admob_.HandleUserEarnedReward(r);
  });
  m_.AM_rewardedAd.onAdClosed().add([self] {
    if (auto* m = self.get()) m->admob_.HandleRewardedAdClosed();
  });
  m_.AM_rewardedAd.load(admob::AdRequest{});
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Requested);
}

void AdmobAdapter::HandleRewardedAdLoaded(const admob::AdLoadedArgs&) {
  OrinLogsManager::DebugLog(&m_, "HandleRewardedAdLoaded event received");
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Loaded);
  m_.loadSucceeded(m_.rewardedRetry_);
}

void AdmobAdapter::HandleRewardedAdFailedToLoad(const admob::AdErrorArgs& args) {
  OrinLogsManager::DebugLog(&m_, "HandleRewardedAdFailedToLoad event received with message: " + args.message);
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Failed, args.message);
  m_.retryLoad(m_.rewardedRetry_, "AdMob rewarded video", &OrinAdsManager::reloadAdmobRewarded, {});
}

void AdmobAdapter::HandleRewardedAdOpening() { OrinLogsManager::DebugLog(&m_, "HandleRewardedAdOpening event received"); }

void AdmobAdapter::HandleRewardedAdFailedToShow(const admob::AdErrorArgs& args) {
  OrinLogsManager::DebugLog(&m_, "HandleRewardedAdFailedToShow event received with message: " + args.message);
  // Load and show failures are both recorded as Failed; the "show: " prefix is what tells them
  // apart in the attempts.
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Failed, "show: " + args.message);
}

void AdmobAdapter::HandleUserEarnedReward(const admob::Reward& reward) {
  OrinLogsManager::DebugLog(&m_, "HandleRewardedAdRewarded event received for " + OrinUtils::DecimalText(reward.amount) + " " +
                                      reward.type);
  // The pause is lifted before callRewardedComplete(), so game code reached from there finds the
  // audio listener running.
  platform::AudioListener::setPause(false);
  m_.callRewardedComplete();
}

void AdmobAdapter::HandleRewardedAdClosed() {
  OrinLogsManager::DebugLog(&m_, "HandleRewardedAdClosed event received");
  // Runs on each close, whether or not a reward was earned, because the object is used up either
  // way. The reload goes through a manager routine; calling RequestAdmobRewardedVideo() here would
  // replace AM_rewardedAd from inside one of its own callbacks.
  m_.startRoutine(m_.ReloadAfterShow(AdNetworkName::ADMOB, AdFormat::Rewarded));
}

// ---- Unity Ads --------------------------------------------------------------------------------

bool UnityAdsAdapter::serves(AdFormat format) const {
  return format == AdFormat::Interstitial || format == AdFormat::Rewarded;
}

// Answers for Banner as well, although serves() excludes it and show() has no banner branch. The
// final return covers a value outside the four enumerators, which would otherwise run off the end
// of the function.
bool UnityAdsAdapter::isReady(AdFormat format) const {
  switch (format) {
    case AdFormat::Interstitial: return unityads::isReady(m_.UnityAdVideoPlacement);
    case AdFormat::Rewarded: return unityads::isReady(m_.UnityAdRewardPlacement);
    case AdFormat::Banner: return unityads::isReady(m_.UnityAdBannerPlacement);
    case AdFormat::NativeRect: return false;
  }
  return false;
}

bool UnityAdsAdapter::show(AdFormat format) {
  if (format == AdFormat::Interstitial) return ShowUnityInterstitial();
  if (format == AdFormat::Rewarded) return ShowUnityRewardedAds();
  return false;
}

void UnityAdsAdapter::load(AdFormat format) {
  if (format == AdFormat::Interstitial) RequestUnityInterstitial();
  else if (format == AdFormat::Rewarded) RequestUnityRewardedAds();
}

// Safe to repeat as far as the listener goes: it is added on the first successful call and kept,
// while the package start and the placement loads run again each time.
void UnityAdsAdapter::intializeUnityAds() {
  if (!m_.ShouldProceedForAds()) return;
  if (!hasId(m_._orinAdNetworkIDS._unityAppID)) {
    OrinLogsManager::DebugLog(&m_, "Unity Ads ID Empty");
    return;
  }
  // Test mode is a flag to the package here, so unlike the AdMob ids the application id is not
  // replaced.
  unityads::initialize(*m_._orinAdNetworkIDS._unityAppID, m_._TestMode);
  // A non-zero id means a listener is registered. A second one would deliver each event twice, and
  // so pay a finished rewarded video twice.
  if (!m_.unityListenerId_) {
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
    m_.unityListenerId_ = unityads::addListener(std::move(l));
  }
  // The loads follow the registration so that their ready and failure events find a listener.
  loadUnityPlacement(m_.UnityAdVideoPlacement);
  loadUnityPlacement(m_.UnityAdRewardPlacement);
  intializeUnityBanner();
}

// Reads the same mediation list as the AdMob banner, and the first entry decides between them.
// With {UNITY, ADMOB} this loads the Unity placement and AdMob logs that it is not first; with an
// empty list both decline.
void UnityAdsAdapter::intializeUnityBanner() {
  if (!m_.ShouldProceedForAds()) return;
  const auto& m = m_._orinAdType._orinBannerMediation;
  if (!m._isEnabled) {
    OrinLogsManager::DebugLog(&m_, "Unity Banner Ad Disbale");
    return;
  }
  if (!m._adNetworkName.empty() && m._adNetworkName.front() == AdNetworkName::UNITY) {
    if (!hasId(m_._orinAdNetworkIDS._unityAppID)) {
      OrinLogsManager::DebugLog(&m_, "Unity App Id empty");
    } else {
      loadUnityPlacement(m_.UnityAdBannerPlacement);
      // Marking Unity as the banner network also keeps the cross-promotion adapter from hiding or
      // showing an AdMob banner view.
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

// Initialization, load() and the banner all request through here, so each Unity request is noted
// under the format its placement stands for.
void UnityAdsAdapter::loadUnityPlacement(const std::string& placementId) {
  unityads::load(placementId);
  m_.attempts_.note(AdNetworkName::UNITY, unityFormat(placementId), AttemptResult::Requested);
}

// Maps a placement id back to a format for the attempt records. An id that matches neither the
// reward nor the banner placement counts as Interstitial. The reward test comes first, so if two
// placements were given the same id it would be recorded as Rewarded.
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
  if (!unityads::isReady(m_.UnityAdVideoPlacement)) {
    OrinLogsManager::DebugLog(&m_, "Unity Ad not available");
    m_.attempts_.note(AdNetworkName::UNITY, AdFormat::Interstitial, AttemptResult::NotReady);
    return false;
  }
  logAnalytics("ShowUnityInterstitial");
  unityads::show();
  m_.attempts_.note(AdNetworkName::UNITY, AdFormat::Interstitial, AttemptResult::Shown);
  return true;
}

// The checks run from cheap to specific: ads allowed, application id present, placement ready.
// Only the last refusal is noted in the attempts; the missing id is just logged.
bool UnityAdsAdapter::ShowUnityRewardedAds() {
  if (!m_.ShouldProceedForAds()) return false;
  if (!hasId(m_._orinAdNetworkIDS._unityAppID)) {
    OrinLogsManager::DebugLog(&m_, "Unity Ads ID Empty");
    return false;
  }
  if (!unityads::isReady(m_.UnityAdRewardPlacement)) {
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
  // Uses find() so that a ready event does not create a retry record; a placement gets one at its
  // first retried failure, and one that has not failed has nothing to settle.
  if (auto it = m_.unityRetries_.find(placementId); it != m_.unityRetries_.end()) m_.loadSucceeded(it->second);
}

void UnityAdsAdapter::OnUnityAdsDidFailToLoad(const std::string& placementId, const std::string& message) {
  // The message itself was logged by OnUnityAdsDidError.
  m_.attempts_.note(AdNetworkName::UNITY, unityFormat(placementId), AttemptResult::Failed, message);
  // The failure above is noted even when retries are off. operator[] creates the placement's
  // record at its first failure, so each placement is retried on its own count.
  if (m_._RetryFailedLoads)
    m_.retryLoad(m_.unityRetries_[placementId], "Unity placement " + placementId, &OrinAdsManager::reloadUnityPlacement,
              placementId);
}

// The event carries no placement, so there is nothing to note in the attempts or to retry; that is
// left to OnUnityAdsDidFailToLoad().
void UnityAdsAdapter::OnUnityAdsDidError(const std::string& message) {
  OrinLogsManager::DebugLogError(&m_, "Unity ads: OnUnityAdsDidError " + message);
}

// Nothing to do: the show was already noted when it was asked for.
void UnityAdsAdapter::OnUnityAdsDidStart(const std::string&) {}

void UnityAdsAdapter::OnUnityAdsDidFinish(const std::string& placementId, unityads::ShowResult showResult) {
  OrinLogsManager::DebugLog(&m_, "Unity Ads: OnUnityAdsDidFinish() " + placementId +
                                      std::string(unityads::showResultName(showResult)));
  // Only a video watched to the end goes further, so a skipped or failed one earns nothing. A
  // finished interstitial lifts the audio pause but does not reach the reward, because its
  // placement differs.
  if (showResult != unityads::ShowResult::Finished) return;
  platform::AudioListener::setPause(false);
  if (placementId == m_.UnityAdRewardPlacement) m_.callRewardedComplete();
}

// ---- cross-promotion interstitial ---------------------------------------------------------------

bool CrossPromoAdapter::isReady(AdFormat format) const {
  auto* cross = CrossPromoInterstitial::Instance();
  // The format is tested first, then the instance, because the widget may not exist; _isLoaded is
  // read only through a non-null pointer.
  return format == AdFormat::Interstitial && cross && cross->_isLoaded;
}

bool CrossPromoAdapter::show(AdFormat format) { return format == AdFormat::Interstitial && ShowOrinAdsInterstitial(); }

void CrossPromoAdapter::intializeOrinVrossPromotion() {
  // The three subscriptions are made and dropped together, so testing the first stands for all of
  // them. A repeated call adds no second set.
  if (!m_.ShouldProceedForAds() || m_.crossPromoLoaded_.connected()) return;
  m_.crossPromoLoaded_ = CrossPromoInterstitial::_onAdLoaded.connect(this, &CrossPromoAdapter::CrossPromoInterstitial__onAdLoaded);
  m_.crossPromoOpening_ =
      CrossPromoInterstitial::_onAdOpening.connect(this, &CrossPromoAdapter::CrossPromoInterstitial__onAdOpening);
  m_.crossPromoClosed_ = CrossPromoInterstitial::_onAdClosed.connect(this, &CrossPromoAdapter::CrossPromoInterstitial__onAdClosed);
}

// The subscriptions call methods on this adapter, so they have to end before it is destroyed.
void CrossPromoAdapter::unsubscribeCrossPromo() {
  m_.crossPromoLoaded_.disconnect();
  m_.crossPromoOpening_.disconnect();
  m_.crossPromoClosed_.disconnect();
}

bool CrossPromoAdapter::ShowOrinAdsInterstitial() {
  if (!m_.ShouldProceedForAds()) return false;
  auto* cross = CrossPromoInterstitial::Instance();
  if (!cross || !cross->_isLoaded) {
    OrinLogsManager::DebugLog(&m_, "OrinAd Ad not available");
    m_.attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::NotReady);
    return false;
  }
  // Hides the AdMob views before the widget opens. A view the game hid itself is left alone, as is
  // one whose network mark is not ADMOB or which was not built. For example, with Unity as the
  // banner network and AdMob as the native one, only the rectangle is hidden.
  if (!m_._isDevBannerHide && m_._currentBannerNetwork == AdNetworkName::ADMOB && !m_.bannerView.isNull()) m_.bannerView.hide();
  if (!m_._isDevNativeHide && m_._currentNativeRectNetwork == AdNetworkName::ADMOB && !m_.nativeRectView.isNull())
    m_.nativeRectView.hide();
  // Set before showInterstitial(), so that a close event raised during that call would still leave
  // the flag false.
  m_._isCrossInterVisible = true;
  cross->showInterstitial();
  m_.attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::Shown);
  return true;
}

void CrossPromoAdapter::CrossPromoInterstitial__onAdLoaded(std::string type) {
  OrinLogsManager::DebugLog(&m_, "_onAdLoaded: " + type);
  m_.attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::Loaded);
}

// Nothing to do: the views were hidden and the flag set before the widget was asked to open.
void CrossPromoAdapter::CrossPromoInterstitial__onAdOpening(std::string) {}

void CrossPromoAdapter::CrossPromoInterstitial__onAdClosed(std::string) {
  m_._isCrossInterVisible = false;
  // Repeats the tests made at show time with the values of now, so a banner the game chose to hide
  // while the widget was up stays hidden.
  if (!m_._isDevBannerHide && m_._currentBannerNetwork == AdNetworkName::ADMOB && !m_.bannerView.isNull()) m_.bannerView.show();
  if (!m_._isDevNativeHide && m_._currentNativeRectNetwork == AdNetworkName::ADMOB && !m_.nativeRectView.isNull())
    m_.nativeRectView.show();
}
