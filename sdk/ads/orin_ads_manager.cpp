/*
 * Runs the ads of a game from one manager that stays alive across scenes. On start it launches the
 * download of the ads configuration; once the configuration event arrives, the networks receive
 * the privacy choice and are initialised. Banner and native rectangle requests made before the
 * configuration is settled are stored and replayed later, while interstitial and rewarded requests
 * try a placement's networks through a shared walk over the adapters. The show, hide and destroy
 * calls pass the same gate, which needs a settled configuration and `_AllEnabled`. Failed loads
 * can be retried with growing delays.
 */
#include "sdk/ads/orin_ads_manager.h"

#include <cmath>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/net/web_request.h"
#include "sdk/ads/ad_mediation_server_controller.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/consent.h"
#include "sdk/core/interstitial_caps.h"
#include "sdk/core/orin_constants.h"
#include "sdk/devtools_panels.h"
#include "sdk/native/orin_native_alert.h"
#include "sdk/sdk_state.h"

namespace admob = platform::ads::admob;
namespace unityads = platform::ads::unityads;

namespace {
constexpr const char* kRewardTag = "Orin_rewardedReceiveReward";
constexpr const char* kRewardedUnavailable = "Rewarded video not available, Try again later.";

using orin::kInterstitialWalk;
using orin::kRewardedWalk;
}  // namespace

// ---- lookup and lifecycle -------------------------------------------------------------------

OrinAdsManager* OrinAdsManager::Instance() {
  // The cached reference is the fast path. The scene search runs only while no manager is
  // registered, for example when a caller gets here before awake() has run, and its result is
  // cached even if it is null.
  if (auto* live = _instance.get()) return live;
  auto* found = platform::SceneManager::findObjectOfType<OrinAdsManager>();
  _instance = found;
  if (found && found->node()) {
    platform::dontDestroyOnLoad(found->node());
    found->_OrinLogs = true;
  }
  return _instance.get();
}

void OrinAdsManager::awake() {
  // Only a different live manager makes this one a duplicate. Instance() may already have
  // registered this very object before its awake(), and then setup must carry on.
  if (auto* other = _instance.get(); other && other != this) {
    // A second manager would download and initialise the networks a second time.
    OrinLogsManager::DebugLogError(this, "Violation of Singelton pattern " + describe());
    // This removes the behaviour, not its node, and returns before the panel or the instance
    // reference is touched.
    platform::destroy(this);
    return;
  }
  _instance = this;
  if (node()) platform::dontDestroyOnLoad(node());
  isFromAwake = true;
  sdk::addAdsPanel(*this);
}

void OrinAdsManager::onEnable() {
  // The connection lasts only while the behaviour is enabled; onDisable() drops it, so a disabled
  // manager does not initialise networks when the event is raised.
  populateParams_ = AdMediationServerController::onPopulateOrinAdsParmsCallback.connect(
      this, &OrinAdsManager::AdMediationServerController_onPopulateOrinAdsParmsCallback);
}

void OrinAdsManager::onDisable() { populateParams_.disconnect(); }

void OrinAdsManager::start() {
  // A duplicate that awake() has marked for destruction must not start a second download.
  if (destroyPending()) return;
  _OrinLogs = true;
  startRoutine(AdMediationServerController::Instance()->DownloadAdsData(platform::Ref<OrinAdsManager>(this)));
}

void OrinAdsManager::onDestroy() {
  crossPromo_.unsubscribeCrossPromo();
  unity_.removeListener();
  // A duplicate is destroyed while the real manager lives on, so the shared reference is cleared
  // only by the object it points to.
  if (_instance == this) _instance.reset();
}

std::shared_ptr<platform::WebRequest> OrinAdsManager::GetAdsJson(std::string url, const platform::WebRequest::Headers& headers) {
  return platform::WebRequest::get(std::move(url), 10.0, headers);
}

void OrinAdsManager::ReadJsonAdsDataFromFile() {
  auto text = platform::assets::textResource(OrinConstants::FILE_PATH_ADSDATA);
  // Without the resource nothing is applied here and the fields keep the values they had.
  if (!text) {
    OrinLogsManager::DebugLog(this, "ReadJsonAdsDataFromFile() Ads Json Data Not Found");
    return;
  }
  OrinLogsManager::DebugLog(this, "jsonString: " + *text);
  AdMediationServerController::Instance()->populateOrinAdsParamsFromFile(*text, *this);
}

void OrinAdsManager::onConfigurationSettled() {
  // The configuration event sets the settled flag without replaying anything, so the flag alone is
  // not enough to return early: a request still waiting must get through to the replay below.
  if (configurationSettled_ && pendingBanner_ == ViewRequest::None && pendingNative_ == ViewRequest::None) return;
  configurationSettled_ = true;
  if (configSource_ == ConfigSource::Pending) configSource_ = ConfigSource::Scene;  // nothing was applied
  // Replay what the game asked for while the configuration was still on its way.
  const ViewRequest banner = pendingBanner_, native = pendingNative_;
  // The slots are emptied before the replay, and the settled flag is already true, so the calls
  // below act at once instead of storing themselves again.
  pendingBanner_ = pendingNative_ = ViewRequest::None;
  applyViewRequest(banner, true);
  applyViewRequest(native, false);
}

// `banner` picks the target: true sends the request to the banner calls, false to the native
// rectangle calls. The calls still pass ShouldProceedForAds(), so a replay does nothing when ads
// are switched off.
void OrinAdsManager::applyViewRequest(ViewRequest request, bool banner) {
  switch (request) {
    case ViewRequest::None: return;
    case ViewRequest::Show: banner ? showBanner() : showNativeRect(); return;
    case ViewRequest::Hide: banner ? hideBanner() : hideNativeRect(); return;
    case ViewRequest::Destroy: banner ? destroyBanner() : destroyNativeRect(); return;
  }
}

bool OrinAdsManager::ShouldProceedForAds() {
  // The settled check comes first because until then `_AllEnabled` may not yet hold the configured
  // value.
  if (!configurationSettled_) {
    OrinLogsManager::DebugLog(this, "Ads configuration not applied yet");
    return false;
  }
  if (_AllEnabled) return true;
  OrinLogsManager::DebugLog(this, "Ads are disabled From Server");
  return false;
}

// ---- initialisation ---------------------------------------------------------------------------

void OrinAdsManager::AdMediationServerController_onPopulateOrinAdsParmsCallback() {
  // The event is raised once a configuration has been applied in full: serving may begin.
  configurationSettled_ = true;
  IntializeAdnetworks();
}

void OrinAdsManager::IntializeAdnetworks() {
  // With ads switched off no network is initialised and none receives the privacy settings from
  // here.
  if (!_AllEnabled) return;
  // Each network learns the user's choice before it starts (consent.h).
  OrinLogsManager::DebugLog(this, std::string("Consent ") + consentName(sdk::consent()) + ", child-directed " +
                                      (sdk::childDirected() ? "yes" : "no") + ": personalised ads " +
                                      (sdk::personalisedAdsAllowed() ? "allowed" : "off"));
  sdk::passPrivacyToNetworks();
  admob_.initialize();
  unity_.initialize();
  crossPromo_.initialize();
}

// ---- the walk of a placement's networks ----------------------------------------------------

AdNetworkAdapter* OrinAdsManager::adapterFor(AdNetworkName network) {
  // A network without an adapter yields null, which the walk below treats as one that does not
  // serve the format.
  switch (network) {
    case AdNetworkName::ADMOB: return &admob_;
    case AdNetworkName::UNITY: return &unity_;
    case AdNetworkName::ORINADS: return &crossPromo_;
    default: return nullptr;
  }
}

// The walk's rules and lines are the core's (sdk/core/mediation_walk.h); the adapters are ours.
orin::WalkEnd OrinAdsManager::walkNetworks(const char* walk, AdFormat format, const std::vector<AdNetworkName>& networks) {
  // The first function says whether a network can serve the format; the second tries to show it
  // and reports success. The second uses the adapter without a null check, so it may only be
  // called for a network the first one accepted.
  const orin::WalkNetworks on{[&](AdNetworkName n) {
                                auto* adapter = adapterFor(n);
                                return adapter && adapter->serves(format);
                              },
                              [&](AdNetworkName n) {
                                auto* adapter = adapterFor(n);
                                if (!adapter->show(format)) return false;
                                // The reload is queued only after a successful show, and only for
                                // adapters that ask for it; a failed show returns before this.
                                if (adapter->reloadsAfterShow()) startRoutine(ReloadAfterShow(n, format));
                                return true;
                              }};
  return orin::walkNetworks(walk, format == AdFormat::Rewarded, networks, on, logLine());
}

orin::WalkLog OrinAdsManager::logLine() const {
  return [this](const std::string& line) { OrinLogsManager::DebugLog(this, line); };
}

platform::Routine OrinAdsManager::ReloadAfterShow(AdNetworkName network, AdFormat format) {
  co_await platform::WaitForSecondsRealtime{1};
  if (auto* adapter = adapterFor(network)) adapter->load(format);
}

// ---- interstitial -----------------------------------------------------------------------------

void OrinAdsManager::ShowInterstitial(PlaceholderName placeholderName) {
  // The order matters for the log: the cap is checked, and its line written, only when ads may be
  // served at all.
  if (!ShouldProceedForAds() || interstitialCapped(placeholderName)) return;
  const auto networks =
      orin::placementNetworks(_orinAdType._orinInterstitialMediation._placeHolder, placeholderName, kInterstitialWalk, logLine());
  // Only a walk that ended in a shown ad counts towards pacing, so a failed attempt does not use
  // up the player's next interstitial. The time noted here must come from the same clock that
  // interstitialCapped() reads.
  if (networks && walkNetworks(kInterstitialWalk, AdFormat::Interstitial, *networks) == orin::WalkEnd::Shown) {
    pacing_.noteShown(platform::Time::unscaledTime());
  }
}

bool OrinAdsManager::interstitialCapped(PlaceholderName placeholderName) {
  // A returned line means the placement is capped and also carries the text to log; no value means
  // the ad may go ahead.
  const auto line = pacing_.cappedLine(_interstitialCaps, placeholderName, platform::Time::unscaledTime());
  if (line) OrinLogsManager::DebugLog(this, *line);
  return line.has_value();
}

// ---- banner and native rectangle --------------------------------------------------------------

void OrinAdsManager::showBanner() {
  if (!configurationSettled_) {
    // There is one slot, so the last request wins: showBanner() followed by hideBanner() before
    // the configuration settles replays only the hide.
    pendingBanner_ = ViewRequest::Show;
    return;
  }
  if (!ShouldProceedForAds()) return;
  _isDevBannerHide = false;
  if (_currentBannerNetwork == AdNetworkName::UNITY) {
    // One poll at a time: a second one would only show the same banner twice.
    if (bannerPoll_ && isRoutineRunning(bannerPoll_)) return;
    // The routine handle is kept so that hideBanner() can stop the wait and a repeated call can
    // see that it is still running.
    bannerPoll_ = startRoutine(ShowBannerWhenReady());
  } else if (_currentBannerNetwork == AdNetworkName::ADMOB && !bannerView.isNull()) {
    bannerView.show();
  }
}

platform::Routine OrinAdsManager::ShowBannerWhenReady() {
  // The loop has no time limit: it checks every 0.5 seconds until the banner is ready or the
  // routine is stopped.
  for (;;) {
    if (unity_.isReady(AdFormat::Banner)) {
      // The position is set just before the show, so it follows the configuration in force at that
      // moment rather than when the wait began.
      unityads::banner::setPosition(OrinUtils::GetUnityBannerPosFromOrinBannerPos(_orinAdType._orinBannerMediation._position));
      unityads::banner::show(UnityAdBannerPlacement);
      co_return;
    }
    co_await platform::WaitForSeconds{0.5};
  }
}

void OrinAdsManager::hideBanner() {
  if (!configurationSettled_) {
    pendingBanner_ = ViewRequest::Hide;
    return;
  }
  if (!ShouldProceedForAds()) return;
  // The flag is set before the network is looked at, so it records the game's wish even when there
  // is no view to hide yet.
  _isDevBannerHide = true;
  if (_currentBannerNetwork == AdNetworkName::UNITY) {
    // A poll still waiting would otherwise show the banner the game just hid.
    if (bannerPoll_) stopRoutine(bannerPoll_);
    bannerPoll_ = 0;
    unityads::banner::hide(false);
  } else if (_currentBannerNetwork == AdNetworkName::ADMOB && !bannerView.isNull()) {
    bannerView.hide();
  }
}

void OrinAdsManager::destroyBanner() {
  if (!configurationSettled_) {
    pendingBanner_ = ViewRequest::Destroy;
    return;
  }
  if (!ShouldProceedForAds()) return;
  if (!bannerView.isNull()) {
    bannerView.destroy();
    // The handle is replaced after the destroy so that later show and hide calls do not reach the
    // destroyed view.
    bannerView = {};
  }
}

void OrinAdsManager::showNativeRect() {
  if (!configurationSettled_) {
    pendingNative_ = ViewRequest::Show;
    return;
  }
  if (!ShouldProceedForAds()) return;
  _isDevNativeHide = false;
  // While `_isCrossInterVisible` is set the rectangle is not shown, but the flag above has already
  // recorded that the game wants it.
  if (!_isCrossInterVisible && _currentNativeRectNetwork == AdNetworkName::ADMOB && !nativeRectView.isNull())
    nativeRectView.show();
}

void OrinAdsManager::hideNativeRect() {
  if (!configurationSettled_) {
    pendingNative_ = ViewRequest::Hide;
    return;
  }
  if (!ShouldProceedForAds()) return;
  _isDevNativeHide = true;
  if (_currentNativeRectNetwork == AdNetworkName::ADMOB && !nativeRectView.isNull()) nativeRectView.hide();
}

void OrinAdsManager::destroyNativeRect() {
  if (!configurationSettled_) {
    pendingNative_ = ViewRequest::Destroy;
    return;
  }
  if (!ShouldProceedForAds()) return;
  if (!nativeRectView.isNull()) {
    nativeRectView.destroy();
    nativeRectView = {};
  }
}

// ---- rewarded video ---------------------------------------------------------------------------

void OrinAdsManager::ShowRewardedVideo(PlaceholderName placeholderName, OnRewardedComplete rewardedcallback) {
  if (!configurationSettled_) {
    // The player asked for a video: say it is not there yet rather than show nothing.
    OrinLogsManager::DebugLog(this, "Ads configuration not applied yet");
    // Unlike a banner request, this one is not stored for replay, and its callback is not kept.
    showRewardedUnavailableAlert();
    return;
  }
  if (!ShouldProceedForAds()) return;
  // The callback is stored before the walk because the reward may be reported through
  // callRewardedComplete() after this method has returned. A new request replaces the earlier
  // callback.
  tmpOnRewardedComplete = std::move(rewardedcallback);
  const auto networks =
      orin::placementNetworks(_orinAdType._orinRewardedMediation._placeHolder, placeholderName, kRewardedWalk, logLine());
  if (!networks) return;
  // The alert appears only when the walk ran out of networks; a placement without a network list
  // returns above without one.
  if (walkNetworks(kRewardedWalk, AdFormat::Rewarded, *networks) == orin::WalkEnd::Exhausted) showRewardedUnavailableAlert();
}

void OrinAdsManager::showRewardedUnavailableAlert() { OrinNativeAlertAndroid::showAlertBox(kRewardedUnavailable); }

void OrinAdsManager::callRewardedComplete() {
  if (!tmpOnRewardedComplete) return;
  // Copy: the game's callback may ask for the next video, which replaces the stored one.
  OnRewardedComplete callback = tmpOnRewardedComplete;
  // Exceptions from the game's callback are logged and stop here, so they do not reach whoever
  // reported the reward.
  try {
    callback(kRewardedCompleteState, kRewardTag);
  } catch (const std::exception& e) {
    OrinLogsManager::DebugLogError(this, std::string("rewarded completion callback failed: ") + e.what());
  } catch (...) {
    OrinLogsManager::DebugLogError(this, "rewarded completion callback failed");
  }
}

// ---- Unity listener ---------------------------------------------------------------------------

// ---- retries of failed loads ------------------------------------------------------------------

double OrinAdsManager::retryDelaySeconds(int failures) {
  // The limit caps the wait and also keeps the shift below well within the range of an int.
  constexpr int kLongestShift = 6;  // 2^6 = 64 s
  const int shift = failures <= 1 ? 0 : std::min(failures - 1, kLongestShift);
  // The wait doubles with each failure in a row: 1 failure gives 1 s, 2 give 2 s, 4 give 1 << 3 =
  // 8 s, and 7 or more stay at 64 s.
  return static_cast<double>(1 << shift);
}

void OrinAdsManager::retryLoad(LoadRetry& retry, const std::string& what,
                               void (OrinAdsManager::*reload)(const std::string&), const std::string& argument) {
  // With retries switched off the failure is not even counted.
  if (!_RetryFailedLoads) return;
  ++retry.failures;
  const double wait = retryDelaySeconds(retry.failures);
  OrinLogsManager::DebugLog(this, what + " failed to load (" + std::to_string(retry.failures) +
                                      (retry.failures == 1 ? " failure" : " failures") + " in a row); retrying in " +
                                      OrinUtils::DecimalText(wait) + " s");
  // Each retry record holds at most one waiting reload, so a further failure replaces the earlier
  // wait instead of adding a second load.
  if (retry.routine) stopRoutine(retry.routine);
  retry.routine = startRoutine(RetryAfter(wait, reload, argument));
}

void OrinAdsManager::loadSucceeded(LoadRetry& retry) {
  // Clearing the count restarts the delays: after waits of 1, 2 and 4 s and then a success, the
  // next failure waits 1 s again. A reload still waiting is stopped because it is no longer
  // needed.
  retry.failures = 0;
  if (retry.routine) stopRoutine(retry.routine);
  retry.routine = 0;
}

// The argument is taken by value so the coroutine owns its copy; a reference could outlive the
// caller's string during the wait.
platform::Routine OrinAdsManager::RetryAfter(double seconds, void (OrinAdsManager::*reload)(const std::string&),
                                             std::string argument) {
  co_await platform::WaitForSecondsRealtime{seconds};
  (this->*reload)(argument);
}

void OrinAdsManager::reloadUnityPlacement(const std::string& placementId) {
  // The gate is checked again because ads may have been switched off while the retry was waiting.
  if (!ShouldProceedForAds()) return;
  unity_.loadUnityPlacement(placementId);
}

// ---- fields -----------------------------------------------------------------------------------

void OrinAdsManager::fields(platform::FieldVisitor& v) {
  v("_OrinLogs", _OrinLogs);
  v("_AllEnabled", _AllEnabled);
  v("_TestMode", _TestMode);
  v("_orinAdType", _orinAdType);
  v("_orinAdNetworkIDS", _orinAdNetworkIDS);
  v("UnityAdRewardPlacement", UnityAdRewardPlacement);
  v("UnityAdVideoPlacement", UnityAdVideoPlacement);
  v("UnityAdBannerPlacement", UnityAdBannerPlacement);
}

void OrinAdsManager::inspect(platform::FieldVisitor& v) {
  fields(v);
  // The visitor gets a local copy, so a write through it cannot change the real flag.
  bool settled = configurationSettled_;
  v("configurationSettled", settled);
  v("isFromAwake", isFromAwake);
  v("_isDevBannerHide", _isDevBannerHide);
  v("_isDevNativeHide", _isDevNativeHide);
  v("_isCrossInterVisible", _isCrossInterVisible);
  v("_currentBannerNetwork", _currentBannerNetwork);
  v("_currentNativeRectNetwork", _currentNativeRectNetwork);
}

// ---- registration -----------------------------------------------------------------------------

namespace sdk {
void registerAdsTypes() {
  // The SDK state is attached to the engine before the types are registered.
  addSdkStateToCurrentEngine();
  platform::registerType<OrinAllPluginsDonotDestroy>();
  platform::registerType<OrinLogsManager>();
  platform::registerType<OrinAdsManager>()
      .method("showBanner", &OrinAdsManager::showBanner)
      .method("hideBanner", &OrinAdsManager::hideBanner)
      .method("showNativeRect", &OrinAdsManager::showNativeRect)
      .method("hideNativeRect", &OrinAdsManager::hideNativeRect);
}
}  // namespace sdk
