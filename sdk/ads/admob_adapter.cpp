// AdMob behind the ads manager's walk: the application id, the banner and native-rectangle views,
// the interstitial and the rewarded video, and the package's handlers.
#include "platform/audio/listener.h"
#include "sdk/ads/ad_network_adapters.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/core/orin_constants.h"

namespace admob = platform::ads::admob;

namespace {
// Tests the instance on each call, so an event sent while no analytics manager exists is lost
// without disturbing the show.
void logAnalytics(const std::string& name) {
  if (auto* a = OrinAnalyticsManager::Instance()) a->LogEvent(name);
}
}  // namespace

// Must agree with the branches of show() and load(): a format added here without one there would
// be promised and then refused by show().
bool AdmobAdapter::serves(AdFormat format) const {
  return format == AdFormat::Interstitial || format == AdFormat::Rewarded;
}

// The two show methods also rely on this test, so it must stay false for a null ad object; they
// call show() on the object as soon as it returns true.
bool AdmobAdapter::isReady(AdFormat format) const {
  if (format == AdFormat::Interstitial) return !m_.AM_Interstitial.isNull() && m_.AM_Interstitial.isLoaded();
  if (format == AdFormat::Rewarded) return !m_.AM_rewardedAd.isNull() && m_.AM_rewardedAd.isLoaded();
  return false;
}

// Returns what the format's own method reports; a format without one gives false, the same answer
// as an ad that is not ready.
bool AdmobAdapter::show(AdFormat format) {
  if (format == AdFormat::Interstitial) return showAdmobInterstitial();
  if (format == AdFormat::Rewarded) return showAdmobRewardedAds();
  return false;
}

void AdmobAdapter::load(AdFormat format) {
  if (format == AdFormat::Interstitial) RequestAdmobInterstitial();
  else if (format == AdFormat::Rewarded) RequestAdmobRewardedVideo();
}

// Initializes the package before the requests that depend on it. The steps report nothing back, so
// a skipped one shows up only in the log.
void AdmobAdapter::initializeAdmob() {
  intializeAdmobAppID();
  intializeAdmobBanner();
  intializeAdmobInterstitial();
  RequestAdmobRewardedVideo();
  intializeAdmobNativeRect();
}

void AdmobAdapter::intializeAdmobAppID() {
  if (!m_.ShouldProceedForAds()) return;
  // Tests the configured id, not the test id that may replace it two steps later; an empty
  // configuration stays off even in test mode.
  if (!hasId(m_._orinAdNetworkIDS._admobAppID)) {
    OrinLogsManager::DebugLog(&m_, "Admob App Id empty");
    return;
  }
  if (m_._TestMode) m_._orinAdNetworkIDS._admobAppID = OrinConstants::ADMOB_TEST_APP_ID;
  admob::initialize(*m_._orinAdNetworkIDS._admobAppID);
}

void AdmobAdapter::intializeAdmobBanner() {
  if (!m_.ShouldProceedForAds()) return;
  const auto& m = m_._orinAdType._orinBannerMediation;
  auto view = makeAdmobView(m._isEnabled, m._adNetworkName, m._size, m._position, m_._orinAdNetworkIDS._admobBannerID,
                            {"Banner Ad Disbale", "Admob Banner Ad not at No.1 in list", "AdmobBanner Id empty",
                             "Dear Developer set a banner size: the banner has none"});
  if (view.isNull()) return;
  // The old view is given up only after the new one has passed every check, so a failed rebuild
  // does not leave the manager without its banner.
  m_.bannerView = std::move(view);
  RequestAdmobBanner();
}

// Does the shared checking and building but neither stores nor loads the view; the two callers do
// that, each with its own member. The unit is a reference into the manager's ids, so test mode
// changes the stored configuration.
admob::BannerView AdmobAdapter::makeAdmobView(bool enabled, const std::vector<AdNetworkName>& networks,
                                                BannerSize size, BannerPosition position,
                                                std::optional<std::string>& unit, const ViewTexts& texts) {
  if (!enabled) {
    OrinLogsManager::DebugLog(&m_, texts.disabled);
    return {};
  }
  // Being somewhere in the list is not enough: {ADMOB, UNITY} passes, {UNITY, ADMOB} does not. The
  // order of the two tests matters, as front() needs a non-empty list.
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
  return admob::BannerView(*unit, *adSize, OrinUtils::GetAdmobBannerPosFromOrinBannerPos(position));
}

// The null test covers a banner that was disabled, not first in its list or not configured; in
// those cases the network mark is left alone as well.
void AdmobAdapter::RequestAdmobBanner() {
  if (!m_.ShouldProceedForAds() || m_.bannerView.isNull()) return;
  m_.bannerView.load(admob::AdRequest{});
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Banner, AttemptResult::Requested);
  m_._currentBannerNetwork = AdNetworkName::ADMOB;
}

void AdmobAdapter::intializeAdmobInterstitial() {
  if (!m_.ShouldProceedForAds()) return;
  if (!hasId(m_._orinAdNetworkIDS._admobInterstitialID)) {
    OrinLogsManager::DebugLog(&m_, "AdmobInterstitial ID Empty");
    return;
  }
  if (m_._TestMode) m_._orinAdNetworkIDS._admobInterstitialID = OrinConstants::ADMOB_TEST_INTERSTITIAL_ID;
  m_.AM_Interstitial = admob::InterstitialAd(*m_._orinAdNetworkIDS._admobInterstitialID);
  // Zero means that the current ad object has no handlers. Clearing both ids together with the
  // replacement makes the request below attach a fresh pair.
  interstitialLoadedId_ = interstitialFailedId_ = 0;
  RequestAdmobInterstitial();
}

void AdmobAdapter::RequestAdmobInterstitial() {
  if (!m_.ShouldProceedForAds() || m_.AM_Interstitial.isNull()) return;
  // One pair of handlers per ad object: reloads reuse it, and a second pair would double
  // every report.
  if (!interstitialLoadedId_) {
    // The callback reaches the adapter through the manager, which is looked up when the event
    // arrives, so a late event finds no manager and does nothing.
    platform::Ref<OrinAdsManager> self(&m_);
    interstitialLoadedId_ = m_.AM_Interstitial.onAdLoaded().add([self](const admob::AdLoadedArgs& a) {
      if (auto* m = self.get()) m->admob_.AM_Interstitial_OnAdLoaded(a);
    });
    interstitialFailedId_ = m_.AM_Interstitial.onAdFailedToLoad().add([self](const admob::AdErrorArgs& a) {
      if (auto* m = self.get()) m->admob_.AM_Interstitial_OnAdFailedToLoad(a);
    });
  }
  m_.AM_Interstitial.load(admob::AdRequest{});
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Requested);
}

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

// Expects intializeAdmobInterstitial() to have built the object and a load to have finished.
// Otherwise it returns false at once without starting a load.
bool AdmobAdapter::showAdmobInterstitial() {
  if (!m_.ShouldProceedForAds()) return false;
  if (!hasId(m_._orinAdNetworkIDS._admobInterstitialID)) {
    OrinLogsManager::DebugLog(&m_, "AdmobInterstitial ID Empty");
    return false;
  }
  if (!isReady(AdFormat::Interstitial)) {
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
  // Hands over the same record that the failure handler gives to retryLoad(), so a success settles
  // the failures counted before it.
  m_.loadSucceeded(m_.interstitialRetry_);
}

void AdmobAdapter::AM_Interstitial_OnAdFailedToLoad(const admob::AdErrorArgs& args) {
  OrinLogsManager::DebugLog(&m_, "AM_Interstitial_OnAdFailedToLoad " + args.message);
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Failed, args.message);
  // Passes the manager's reload method instead of loading here, which leaves it to the manager
  // whether and when to try again.
  m_.retryLoad(m_.interstitialRetry_, "AdMob interstitial", &OrinAdsManager::reloadAdmobInterstitial, {});
}

// Reports only that the show was started. The reward and the next load come later, from
// HandleUserEarnedReward() and HandleRewardedAdClosed().
bool AdmobAdapter::showAdmobRewardedAds() {
  if (!m_.ShouldProceedForAds()) return false;
  if (!hasId(m_._orinAdNetworkIDS._admobRewardedID)) {
    OrinLogsManager::DebugLog(&m_, "AdmobRewarded ID Empty");
    return false;
  }
  if (!isReady(AdFormat::Rewarded)) {
    m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::NotReady);
    return false;
  }
  logAnalytics("showAdmobRewardedAds");
  m_.AM_rewardedAd.show();
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Shown);
  return true;
}

// Serves the first load as well as each reload, and repeats the gate and id checks because
// conditions may have changed since the last one.
void AdmobAdapter::RequestAdmobRewardedVideo() {
  if (!m_.ShouldProceedForAds()) return;
  if (!hasId(m_._orinAdNetworkIDS._admobRewardedID)) {
    OrinLogsManager::DebugLog(&m_, "Admob Rewarded ID Empty");
    return;
  }
  if (m_._TestMode) m_._orinAdNetworkIDS._admobRewardedID = OrinConstants::ADMOB_TEST_REWARDED_ID;
  // A rewarded ad cannot be shown twice, so it is replaced instead of loaded again. The handlers
  // go with the object, which is why all six are added below without a guard against doubles.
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
  m_.AM_rewardedAd.onUserEarnedReward().add([self](const admob::Reward& r) {
    if (auto* m = self.get()) m->admob_.HandleUserEarnedReward(r);
  });
  m_.AM_rewardedAd.onAdClosed().add([self] {
    if (auto* m = self.get()) m->admob_.HandleRewardedAdClosed();
  });
  // Comes last so that the load's own events, and those of a later show, have their handlers.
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
  // Uses the rewarded record, so its retries run independently of the interstitial's.
  m_.retryLoad(m_.rewardedRetry_, "AdMob rewarded video", &OrinAdsManager::reloadAdmobRewarded, {});
}

void AdmobAdapter::HandleRewardedAdOpening() { OrinLogsManager::DebugLog(&m_, "HandleRewardedAdOpening event received"); }

void AdmobAdapter::HandleRewardedAdFailedToShow(const admob::AdErrorArgs& args) {
  OrinLogsManager::DebugLog(&m_, "HandleRewardedAdFailedToShow event received with message: " + args.message);
  // Marks the message as a show failure, since the attempt result is the same Failed that a load
  // failure gets.
  m_.attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Failed, "show: " + args.message);
}

// The one place where AdMob leads to a payout. The amount and type from the package are only
// logged; callRewardedComplete() receives neither.
void AdmobAdapter::HandleUserEarnedReward(const admob::Reward& reward) {
  OrinLogsManager::DebugLog(&m_, "HandleRewardedAdRewarded event received for " + OrinUtils::DecimalText(reward.amount) + " " +
                                      reward.type);
  platform::AudioListener::setPause(false);
  m_.callRewardedComplete();
}

void AdmobAdapter::HandleRewardedAdClosed() {
  OrinLogsManager::DebugLog(&m_, "HandleRewardedAdClosed event received");
  // Starts the next load after a close, rewarded or not. Without it isReady(Rewarded) would have
  // nothing new to offer after the first show.
  m_.startRoutine(m_.ReloadAfterShow(AdNetworkName::ADMOB, AdFormat::Rewarded));
}
