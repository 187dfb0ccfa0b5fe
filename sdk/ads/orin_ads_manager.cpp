#include "sdk/ads/orin_ads_manager.h"

#include <charconv>
#include <exception>

#include "platform/audio/listener.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/net/web_request.h"
#include "sdk/ads/ad_mediation_server_controller.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/ads/orin_constants.h"
#include "sdk/ads/orin_logs_manager.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/devtools_panels.h"
#include "sdk/native/orin_native_alert.h"

namespace admob = platform::ads::admob;
namespace unityads = platform::ads::unityads;

namespace {
constexpr const char* kRewardTag = "Orin_rewardedReceiveReward";
constexpr const char* kRewardedUnavailable = "Rewarded video not available, Try again later.";

void logAnalytics(const std::string& name) {
  if (auto* a = OrinAnalyticsManager::Instance()) a->LogEvent(name);
}

// Plain decimal notation (never "1e+21"), shortest form that reads back to the same value. The
// buffer holds the longest fixed form of a double (about 310 digits).
std::string decimalText(double value) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

constexpr const char* kInterstitialWalk = "ShowInterstitial(): ";
constexpr const char* kRewardedWalk = "ShowRewardedVideo(): ";
constexpr const char* kNotFound = " Not Found Write in Json Server File or in Code";

// `walk` is the prefix of the operation whose walk is logged.
std::string networkText(const char* walk, AdNetworkName n, bool found) {
  return std::string(walk) + "Adnetwork " + enumName(n) + (found ? " Found" : kNotFound);
}

// The networks configured for `name` (a copy: a show may replace the records' owner state), or
// nullopt. Either way the lookup is logged on behalf of `m`.
std::optional<std::vector<AdNetworkName>> networksFor(const OrinAdsManager* m, const char* walk,
                                                      const std::vector<PlaceHolder>& list, PlaceholderName name) {
  const std::string prefix = std::string(walk) + "PlaceholderName " + enumName(name);
  for (const auto& ph : list) {
    if (ph._placeholderName != name) continue;
    OrinLogsManager::DebugLog(m, prefix + " Found");
    return ph._adNetworkName;
  }
  OrinLogsManager::DebugLog(m, prefix + kNotFound);
  return std::nullopt;
}
}  // namespace

// ---- lookup and lifecycle -------------------------------------------------------------------

OrinAdsManager* OrinAdsManager::Instance() {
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
  if (auto* other = _instance.get(); other && other != this) {
    // A second manager would download and initialise the networks a second time.
    OrinLogsManager::DebugLogError(this, "Violation of Singelton pattern " + describe());
    platform::destroy(this);
    return;
  }
  _instance = this;
  if (node()) platform::dontDestroyOnLoad(node());
  isFromAwake = true;
  sdk::addAdsPanel(*this);
}

void OrinAdsManager::onEnable() {
  populateParams_ = AdMediationServerController::onPopulateOrinAdsParmsCallback.connect(
      this, &OrinAdsManager::AdMediationServerController_onPopulateOrinAdsParmsCallback);
}

void OrinAdsManager::onDisable() { populateParams_.disconnect(); }

void OrinAdsManager::start() {
  if (destroyPending()) return;
  _OrinLogs = true;
  startRoutine(AdMediationServerController::Instance()->DownloadAdsData(platform::Ref<OrinAdsManager>(this)));
}

void OrinAdsManager::onDestroy() {
  unsubscribeCrossPromo();
  if (unityListenerId_) unityads::removeListener(unityListenerId_);
  unityListenerId_ = 0;
  if (_instance == this) _instance.reset();
}

std::shared_ptr<platform::WebRequest> OrinAdsManager::GetAdsJson(std::string url) {
  return platform::WebRequest::get(std::move(url), 10.0);
}

void OrinAdsManager::ReadJsonAdsDataFromFile() {
  auto text = platform::assets::textResource(OrinConstants::FILE_PATH_ADSDATA);
  if (!text) {
    OrinLogsManager::DebugLog(this, "ReadJsonAdsDataFromFile() Ads Json Data Not Found");
    return;
  }
  OrinLogsManager::DebugLog(this, "jsonString: " + *text);
  AdMediationServerController::Instance()->populateOrinAdsParamsFromFile(*text, *this);
}

void OrinAdsManager::onConfigurationSettled() {
  if (configurationSettled_ && pendingBanner_ == ViewRequest::None && pendingNative_ == ViewRequest::None) return;
  configurationSettled_ = true;
  if (configSource_ == ConfigSource::Pending) configSource_ = ConfigSource::Scene;  // nothing was applied
  // Replay what the game asked for while the configuration was still on its way.
  const ViewRequest banner = pendingBanner_, native = pendingNative_;
  pendingBanner_ = pendingNative_ = ViewRequest::None;
  applyViewRequest(banner, true);
  applyViewRequest(native, false);
}

void OrinAdsManager::applyViewRequest(ViewRequest request, bool banner) {
  switch (request) {
    case ViewRequest::None: return;
    case ViewRequest::Show: banner ? showBanner() : showNativeRect(); return;
    case ViewRequest::Hide: banner ? hideBanner() : hideNativeRect(); return;
    case ViewRequest::Destroy: banner ? destroyBanner() : destroyNativeRect(); return;
  }
}

bool OrinAdsManager::ShouldProceedForAds() {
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
  if (!_AllEnabled) return;
  initializeAdmob();
  intializeUnityAds();
  intializeOrinVrossPromotion();
}

void OrinAdsManager::initializeAdmob() {
  intializeAdmobAppID();
  intializeAdmobBanner();
  intializeAdmobInterstitial();
  RequestAdmobRewardedVideo();
  intializeAdmobNativeRect();
}

void OrinAdsManager::intializeAdmobAppID() {
  if (!ShouldProceedForAds()) return;
  if (!hasId(_orinAdNetworkIDS._admobAppID)) {
    OrinLogsManager::DebugLog(this, "Admob App Id empty");
    return;
  }
  if (_TestMode) _orinAdNetworkIDS._admobAppID = OrinConstants::ADMOB_TEST_APP_ID;
  admob::initialize(*_orinAdNetworkIDS._admobAppID);
}

void OrinAdsManager::intializeAdmobBanner() {
  if (!ShouldProceedForAds()) return;
  const auto& m = _orinAdType._orinBannerMediation;
  auto view = makeAdmobView(m._isEnabled, m._adNetworkName, m._size, m._position, _orinAdNetworkIDS._admobBannerID,
                            {"Banner Ad Disbale", "Admob Banner Ad not at No.1 in list", "AdmobBanner Id empty",
                             "Dear Developer set a banner size: the banner has none"});
  if (view.isNull()) return;
  bannerView = std::move(view);
  RequestAdmobBanner();
}

admob::BannerView OrinAdsManager::makeAdmobView(bool enabled, const std::vector<AdNetworkName>& networks,
                                                BannerSize size, BannerPosition position,
                                                std::optional<std::string>& unit, const AdmobViewTexts& texts) {
  if (!enabled) {
    OrinLogsManager::DebugLog(this, texts.disabled);
    return {};
  }
  if (networks.empty() || networks.front() != AdNetworkName::ADMOB) {
    OrinLogsManager::DebugLog(this, texts.notFirst);
    return {};
  }
  if (!hasId(unit)) {
    OrinLogsManager::DebugLog(this, texts.noUnit);
    return {};
  }
  auto adSize = OrinUtils::GetAdmobBannerSizeFromOrinBannerSize(size);
  if (!adSize) {
    // Only an editor-set record can lack a size; the package needs one.
    OrinLogsManager::DebugLogError(this, texts.noSize);
    return {};
  }
  // Both views use the published test banner unit in test mode.
  if (_TestMode) unit = OrinConstants::ADMOB_TEST_BANNER_ID;
  return admob::BannerView(*unit, *adSize, OrinUtils::GetAdmobBannerPosFromOrinBannerPos(position));
}

void OrinAdsManager::RequestAdmobBanner() {
  if (!ShouldProceedForAds() || bannerView.isNull()) return;
  bannerView.load(admob::AdRequest{});
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Banner, AttemptResult::Requested);
  _currentBannerNetwork = AdNetworkName::ADMOB;
}

void OrinAdsManager::intializeAdmobInterstitial() {
  if (!ShouldProceedForAds()) return;
  if (!hasId(_orinAdNetworkIDS._admobInterstitialID)) {
    OrinLogsManager::DebugLog(this, "AdmobInterstitial ID Empty");
    return;
  }
  if (_TestMode) _orinAdNetworkIDS._admobInterstitialID = OrinConstants::ADMOB_TEST_INTERSTITIAL_ID;
  AM_Interstitial = admob::InterstitialAd(*_orinAdNetworkIDS._admobInterstitialID);
  interstitialLoadedId_ = interstitialFailedId_ = 0;
  RequestAdmobInterstitial();
}

void OrinAdsManager::RequestAdmobInterstitial() {
  if (!ShouldProceedForAds() || AM_Interstitial.isNull()) return;
  // One pair of handlers per ad object: reloads reuse it, and a second pair would double
  // every report.
  if (!interstitialLoadedId_) {
    platform::Ref<OrinAdsManager> self(this);
    interstitialLoadedId_ = AM_Interstitial.onAdLoaded().add([self](const admob::AdLoadedArgs& a) {
      if (auto* m = self.get()) m->AM_Interstitial_OnAdLoaded(a);
    });
    interstitialFailedId_ = AM_Interstitial.onAdFailedToLoad().add([self](const admob::AdErrorArgs& a) {
      if (auto* m = self.get()) m->AM_Interstitial_OnAdFailedToLoad(a);
    });
  }
  AM_Interstitial.load(admob::AdRequest{});
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Requested);
}

void OrinAdsManager::intializeAdmobNativeRect() {
  if (!ShouldProceedForAds()) return;
  const auto& m = _orinAdType._orinNativeRectMediation;
  auto view = makeAdmobView(m._isEnabled, m._adNetworkName, m._size, m._position, _orinAdNetworkIDS._admobNativeRectID,
                            {"Admob Native Rect Disbale", "Admob Native Rect Ad not at No.1 in list",
                             "Admob Native Rect Id empty", "Dear Developer set a native rectangle size: it has none"});
  if (view.isNull()) return;
  nativeRectView = std::move(view);
  RequestAdmobNativeRect();
}

void OrinAdsManager::RequestAdmobNativeRect() {
  if (!ShouldProceedForAds() || nativeRectView.isNull()) return;
  nativeRectView.load(admob::AdRequest{});
  attempts_.note(AdNetworkName::ADMOB, AdFormat::NativeRect, AttemptResult::Requested);
  _currentNativeRectNetwork = AdNetworkName::ADMOB;
}

void OrinAdsManager::intializeUnityAds() {
  if (!ShouldProceedForAds()) return;
  if (!hasId(_orinAdNetworkIDS._unityAppID)) {
    OrinLogsManager::DebugLog(this, "Unity Ads ID Empty");
    return;
  }
  unityads::initialize(*_orinAdNetworkIDS._unityAppID, _TestMode);
  if (!unityListenerId_) {
    platform::Ref<OrinAdsManager> self(this);
    unityads::Listener l;
    l.onReady = [self](const std::string& p) {
      if (auto* m = self.get()) m->OnUnityAdsReady(p);
    };
    l.onDidError = [self](const std::string& msg) {
      if (auto* m = self.get()) m->OnUnityAdsDidError(msg);
    };
    l.onDidFailToLoad = [self](const std::string& p, const std::string& msg) {
      if (auto* m = self.get()) m->OnUnityAdsDidFailToLoad(p, msg);
    };
    l.onDidStart = [self](const std::string& p) {
      if (auto* m = self.get()) m->OnUnityAdsDidStart(p);
    };
    l.onDidFinish = [self](const std::string& p, unityads::ShowResult r) {
      if (auto* m = self.get()) m->OnUnityAdsDidFinish(p, r);
    };
    unityListenerId_ = unityads::addListener(std::move(l));
  }
  loadUnityPlacement(UnityAdVideoPlacement);
  loadUnityPlacement(UnityAdRewardPlacement);
  intializeUnityBanner();
}

void OrinAdsManager::intializeUnityBanner() {
  if (!ShouldProceedForAds()) return;
  const auto& m = _orinAdType._orinBannerMediation;
  if (!m._isEnabled) {
    OrinLogsManager::DebugLog(this, "Unity Banner Ad Disbale");
    return;
  }
  if (!m._adNetworkName.empty() && m._adNetworkName.front() == AdNetworkName::UNITY) {
    if (!hasId(_orinAdNetworkIDS._unityAppID)) {
      OrinLogsManager::DebugLog(this, "Unity App Id empty");
    } else {
      loadUnityPlacement(UnityAdBannerPlacement);
      _currentBannerNetwork = AdNetworkName::UNITY;
    }
    return;
  }
  OrinLogsManager::DebugLog(this, "Unity Banner Ad not at No.1 in list");
}

void OrinAdsManager::RequestUnityInterstitial() { loadUnityPlacement(UnityAdVideoPlacement); }

void OrinAdsManager::RequestUnityRewardedAds() {
  if (!ShouldProceedForAds()) return;
  loadUnityPlacement(UnityAdRewardPlacement);
}

void OrinAdsManager::loadUnityPlacement(const std::string& placementId) {
  unityads::load(placementId);
  attempts_.note(AdNetworkName::UNITY, unityFormat(placementId), AttemptResult::Requested);
}

AdFormat OrinAdsManager::unityFormat(const std::string& placementId) const {
  if (placementId == UnityAdRewardPlacement) return AdFormat::Rewarded;
  if (placementId == UnityAdBannerPlacement) return AdFormat::Banner;
  return AdFormat::Interstitial;
}

void OrinAdsManager::intializeOrinVrossPromotion() {
  if (!ShouldProceedForAds() || crossPromoLoaded_.connected()) return;
  crossPromoLoaded_ = CrossPromoInterstitial::_onAdLoaded.connect(this, &OrinAdsManager::CrossPromoInterstitial__onAdLoaded);
  crossPromoOpening_ =
      CrossPromoInterstitial::_onAdOpening.connect(this, &OrinAdsManager::CrossPromoInterstitial__onAdOpening);
  crossPromoClosed_ = CrossPromoInterstitial::_onAdClosed.connect(this, &OrinAdsManager::CrossPromoInterstitial__onAdClosed);
}

void OrinAdsManager::unsubscribeCrossPromo() {
  crossPromoLoaded_.disconnect();
  crossPromoOpening_.disconnect();
  crossPromoClosed_.disconnect();
}

// ---- the walk of a placement's networks ----------------------------------------------------

AdNetworkAdapter* OrinAdsManager::adapterFor(AdNetworkName network) {
  switch (network) {
    case AdNetworkName::ADMOB: return &admob_;
    case AdNetworkName::UNITY: return &unity_;
    case AdNetworkName::ORINADS: return &crossPromo_;
    default: return nullptr;
  }
}

OrinAdsManager::WalkEnd OrinAdsManager::walkNetworks(const char* walk, AdFormat format,
                                                     const std::vector<AdNetworkName>& networks) {
  for (AdNetworkName n : networks) {
    if (auto* adapter = adapterFor(n); adapter && adapter->serves(format)) {
      OrinLogsManager::DebugLog(this, networkText(walk, n, true));
      if (!adapter->show(format)) continue;
      if (adapter->reloadsAfterShow()) startRoutine(ReloadAfterShow(n, format));
      return WalkEnd::Shown;
    }
    switch (n) {
      case AdNetworkName::FACEBOOK:  // named in configurations, no code: passed over
        OrinLogsManager::DebugLog(this, networkText(walk, n, true));
        break;
      case AdNetworkName::APPLOVIN:
      case AdNetworkName::IRONSOURCE:
        break;
      default:  // VUNGLE, MOPUB, NONE, anything outside the enumeration, and ORINADS for videos
        OrinLogsManager::DebugLog(this, networkText(walk, n, false));
        if (format == AdFormat::Rewarded) return WalkEnd::Stopped;  // without the alert
        break;
    }
  }
  return WalkEnd::Exhausted;
}

platform::Routine OrinAdsManager::ReloadAfterShow(AdNetworkName network, AdFormat format) {
  co_await platform::WaitForSecondsRealtime{1};
  if (auto* adapter = adapterFor(network)) adapter->load(format);
}

// ---- interstitial -----------------------------------------------------------------------------

void OrinAdsManager::ShowInterstitial(PlaceholderName placeholderName) {
  if (!ShouldProceedForAds()) return;
  const auto networks =
      networksFor(this, kInterstitialWalk, _orinAdType._orinInterstitialMediation._placeHolder, placeholderName);
  if (networks) walkNetworks(kInterstitialWalk, AdFormat::Interstitial, *networks);
}

bool OrinAdsManager::showAdmobInterstitial() {
  if (!ShouldProceedForAds()) return false;
  if (!hasId(_orinAdNetworkIDS._admobInterstitialID)) {
    OrinLogsManager::DebugLog(this, "AdmobInterstitial ID Empty");
    return false;
  }
  if (AM_Interstitial.isNull() || !AM_Interstitial.isLoaded()) {
    attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::NotReady);
    return false;
  }
  AM_Interstitial.show();
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Shown);
  return true;
}

bool OrinAdsManager::ShowUnityInterstitial() {
  if (!ShouldProceedForAds()) return false;
  if (!hasId(_orinAdNetworkIDS._unityAppID)) {
    OrinLogsManager::DebugLog(this, "Unity Ads ID Empty");
    return false;
  }
  if (!unityads::isReady(UnityAdVideoPlacement)) {
    OrinLogsManager::DebugLog(this, "Unity Ad not available");
    attempts_.note(AdNetworkName::UNITY, AdFormat::Interstitial, AttemptResult::NotReady);
    return false;
  }
  logAnalytics("ShowUnityInterstitial");
  unityads::show();
  attempts_.note(AdNetworkName::UNITY, AdFormat::Interstitial, AttemptResult::Shown);
  return true;
}

bool OrinAdsManager::ShowOrinAdsInterstitial() {
  if (!ShouldProceedForAds()) return false;
  auto* cross = CrossPromoInterstitial::Instance();
  if (!cross || !cross->_isLoaded) {
    OrinLogsManager::DebugLog(this, "OrinAd Ad not available");
    attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::NotReady);
    return false;
  }
  if (!_isDevBannerHide && _currentBannerNetwork == AdNetworkName::ADMOB && !bannerView.isNull()) bannerView.hide();
  if (!_isDevNativeHide && _currentNativeRectNetwork == AdNetworkName::ADMOB && !nativeRectView.isNull())
    nativeRectView.hide();
  _isCrossInterVisible = true;
  cross->showInterstitial();
  attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::Shown);
  return true;
}

void OrinAdsManager::CrossPromoInterstitial__onAdLoaded(std::string type) {
  OrinLogsManager::DebugLog(this, "_onAdLoaded: " + type);
  attempts_.note(AdNetworkName::ORINADS, AdFormat::Interstitial, AttemptResult::Loaded);
}

void OrinAdsManager::CrossPromoInterstitial__onAdOpening(std::string) {}

void OrinAdsManager::CrossPromoInterstitial__onAdClosed(std::string) {
  _isCrossInterVisible = false;
  if (!_isDevBannerHide && _currentBannerNetwork == AdNetworkName::ADMOB && !bannerView.isNull()) bannerView.show();
  if (!_isDevNativeHide && _currentNativeRectNetwork == AdNetworkName::ADMOB && !nativeRectView.isNull())
    nativeRectView.show();
}

void OrinAdsManager::AM_Interstitial_OnAdLoaded(const admob::AdLoadedArgs& args) {
  OrinLogsManager::DebugLog(this, "AM_Interstitial_OnAdLoaded " + args.text());
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Loaded);
  loadSucceeded(interstitialRetry_);
}

void OrinAdsManager::AM_Interstitial_OnAdFailedToLoad(const admob::AdErrorArgs& args) {
  OrinLogsManager::DebugLog(this, "AM_Interstitial_OnAdFailedToLoad " + args.message);
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Interstitial, AttemptResult::Failed, args.message);
  retryLoad(interstitialRetry_, "AdMob interstitial", &OrinAdsManager::reloadAdmobInterstitial, {});
}

// ---- banner and native rectangle --------------------------------------------------------------

void OrinAdsManager::showBanner() {
  if (!configurationSettled_) {
    pendingBanner_ = ViewRequest::Show;
    return;
  }
  if (!ShouldProceedForAds()) return;
  _isDevBannerHide = false;
  if (_currentBannerNetwork == AdNetworkName::UNITY) {
    // One poll at a time: a second one would only show the same banner twice.
    if (bannerPoll_ && isRoutineRunning(bannerPoll_)) return;
    bannerPoll_ = startRoutine(ShowBannerWhenReady());
  } else if (_currentBannerNetwork == AdNetworkName::ADMOB && !bannerView.isNull()) {
    bannerView.show();
  }
}

platform::Routine OrinAdsManager::ShowBannerWhenReady() {
  for (;;) {
    if (unityads::isReady(UnityAdBannerPlacement)) {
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
    showRewardedUnavailableAlert();
    return;
  }
  if (!ShouldProceedForAds()) return;
  tmpOnRewardedComplete = std::move(rewardedcallback);
  const auto networks =
      networksFor(this, kRewardedWalk, _orinAdType._orinRewardedMediation._placeHolder, placeholderName);
  if (!networks) return;
  if (walkNetworks(kRewardedWalk, AdFormat::Rewarded, *networks) == WalkEnd::Exhausted) showRewardedUnavailableAlert();
}

void OrinAdsManager::showRewardedUnavailableAlert() { OrinNativeAlertAndroid::showAlertBox(kRewardedUnavailable); }

bool OrinAdsManager::showAdmobRewardedAds() {
  if (!ShouldProceedForAds()) return false;
  if (!hasId(_orinAdNetworkIDS._admobRewardedID)) {
    OrinLogsManager::DebugLog(this, "AdmobRewarded ID Empty");
    return false;
  }
  if (AM_rewardedAd.isNull() || !AM_rewardedAd.isLoaded()) {
    attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::NotReady);
    return false;
  }
  logAnalytics("showAdmobRewardedAds");
  AM_rewardedAd.show();
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Shown);
  return true;
}

bool OrinAdsManager::ShowUnityRewardedAds() {
  if (!ShouldProceedForAds()) return false;
  if (!hasId(_orinAdNetworkIDS._unityAppID)) {
    OrinLogsManager::DebugLog(this, "Unity Ads ID Empty");
    return false;
  }
  if (!unityads::isReady(UnityAdRewardPlacement)) {
    OrinLogsManager::DebugLog(this, "Unity Rewarded Ad not available");
    attempts_.note(AdNetworkName::UNITY, AdFormat::Rewarded, AttemptResult::NotReady);
    return false;
  }
  logAnalytics("ShowUnityRewardedAds");
  unityads::show(UnityAdRewardPlacement);
  attempts_.note(AdNetworkName::UNITY, AdFormat::Rewarded, AttemptResult::Shown);
  return true;
}

void OrinAdsManager::RequestAdmobRewardedVideo() {
  if (!ShouldProceedForAds()) return;
  if (!hasId(_orinAdNetworkIDS._admobRewardedID)) {
    OrinLogsManager::DebugLog(this, "Admob Rewarded ID Empty");
    return;
  }
  if (_TestMode) _orinAdNetworkIDS._admobRewardedID = OrinConstants::ADMOB_TEST_REWARDED_ID;
  AM_rewardedAd = admob::RewardedAd(*_orinAdNetworkIDS._admobRewardedID);
  platform::Ref<OrinAdsManager> self(this);
  AM_rewardedAd.onAdLoaded().add([self](const admob::AdLoadedArgs& a) {
    if (auto* m = self.get()) m->HandleRewardedAdLoaded(a);
  });
  AM_rewardedAd.onAdFailedToLoad().add([self](const admob::AdErrorArgs& a) {
    if (auto* m = self.get()) m->HandleRewardedAdFailedToLoad(a);
  });
  AM_rewardedAd.onAdOpening().add([self] {
    if (auto* m = self.get()) m->HandleRewardedAdOpening();
  });
  AM_rewardedAd.onAdFailedToShow().add([self](const admob::AdErrorArgs& a) {
    if (auto* m = self.get()) m->HandleRewardedAdFailedToShow(a);
  });
  AM_rewardedAd.onUserEarnedReward().add([self](const admob::Reward& r) {
    if (auto* m = self.get()) m->HandleUserEarnedReward(r);
  });
  AM_rewardedAd.onAdClosed().add([self] {
    if (auto* m = self.get()) m->HandleRewardedAdClosed();
  });
  AM_rewardedAd.load(admob::AdRequest{});
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Requested);
}

void OrinAdsManager::HandleRewardedAdLoaded(const admob::AdLoadedArgs&) {
  OrinLogsManager::DebugLog(this, "HandleRewardedAdLoaded event received");
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Loaded);
  loadSucceeded(rewardedRetry_);
}

void OrinAdsManager::HandleRewardedAdFailedToLoad(const admob::AdErrorArgs& args) {
  OrinLogsManager::DebugLog(this, "HandleRewardedAdFailedToLoad event received with message: " + args.message);
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Failed, args.message);
  retryLoad(rewardedRetry_, "AdMob rewarded video", &OrinAdsManager::reloadAdmobRewarded, {});
}

void OrinAdsManager::HandleRewardedAdOpening() { OrinLogsManager::DebugLog(this, "HandleRewardedAdOpening event received"); }

void OrinAdsManager::HandleRewardedAdFailedToShow(const admob::AdErrorArgs& args) {
  OrinLogsManager::DebugLog(this, "HandleRewardedAdFailedToShow event received with message: " + args.message);
  attempts_.note(AdNetworkName::ADMOB, AdFormat::Rewarded, AttemptResult::Failed, "show: " + args.message);
}

void OrinAdsManager::HandleUserEarnedReward(const admob::Reward& reward) {
  OrinLogsManager::DebugLog(this, "HandleRewardedAdRewarded event received for " + decimalText(reward.amount) + " " +
                                      reward.type);
  platform::AudioListener::setPause(false);
  callRewardedComplete();
}

void OrinAdsManager::HandleRewardedAdClosed() {
  OrinLogsManager::DebugLog(this, "HandleRewardedAdClosed event received");
  startRoutine(ReloadAfterShow(AdNetworkName::ADMOB, AdFormat::Rewarded));
}

void OrinAdsManager::callRewardedComplete() {
  if (!tmpOnRewardedComplete) return;
  // Copy: the game's callback may ask for the next video, which replaces the stored one.
  OnRewardedComplete callback = tmpOnRewardedComplete;
  try {
    callback(kRewardedCompleteState, kRewardTag);
  } catch (const std::exception& e) {
    OrinLogsManager::DebugLogError(this, std::string("rewarded completion callback failed: ") + e.what());
  } catch (...) {
    OrinLogsManager::DebugLogError(this, "rewarded completion callback failed");
  }
}

// ---- Unity listener ---------------------------------------------------------------------------

void OrinAdsManager::OnUnityAdsReady(const std::string& placementId) {
  OrinLogsManager::DebugLog(this, "Unity ads: OnUnityAdsReady " + placementId);
  attempts_.note(AdNetworkName::UNITY, unityFormat(placementId), AttemptResult::Loaded);
  if (auto it = unityRetries_.find(placementId); it != unityRetries_.end()) loadSucceeded(it->second);
}

void OrinAdsManager::OnUnityAdsDidFailToLoad(const std::string& placementId, const std::string& message) {
  // The message itself was logged by OnUnityAdsDidError.
  attempts_.note(AdNetworkName::UNITY, unityFormat(placementId), AttemptResult::Failed, message);
  if (_RetryFailedLoads)
    retryLoad(unityRetries_[placementId], "Unity placement " + placementId, &OrinAdsManager::reloadUnityPlacement,
              placementId);
}

// ---- retries of failed loads ------------------------------------------------------------------

double OrinAdsManager::retryDelaySeconds(int failures) {
  constexpr int kLongestShift = 6;  // 2^6 = 64 s
  const int shift = failures <= 1 ? 0 : std::min(failures - 1, kLongestShift);
  return static_cast<double>(1 << shift);
}

void OrinAdsManager::retryLoad(LoadRetry& retry, const std::string& what,
                               void (OrinAdsManager::*reload)(const std::string&), const std::string& argument) {
  if (!_RetryFailedLoads) return;
  ++retry.failures;
  const double wait = retryDelaySeconds(retry.failures);
  OrinLogsManager::DebugLog(this, what + " failed to load (" + std::to_string(retry.failures) +
                                      (retry.failures == 1 ? " failure" : " failures") + " in a row); retrying in " +
                                      decimalText(wait) + " s");
  if (retry.routine) stopRoutine(retry.routine);
  retry.routine = startRoutine(RetryAfter(wait, reload, argument));
}

void OrinAdsManager::loadSucceeded(LoadRetry& retry) {
  retry.failures = 0;
  if (retry.routine) stopRoutine(retry.routine);
  retry.routine = 0;
}

platform::Routine OrinAdsManager::RetryAfter(double seconds, void (OrinAdsManager::*reload)(const std::string&),
                                             std::string argument) {
  co_await platform::WaitForSecondsRealtime{seconds};
  (this->*reload)(argument);
}

void OrinAdsManager::reloadUnityPlacement(const std::string& placementId) {
  if (!ShouldProceedForAds()) return;
  loadUnityPlacement(placementId);
}

void OrinAdsManager::OnUnityAdsDidError(const std::string& message) {
  OrinLogsManager::DebugLogError(this, "Unity ads: OnUnityAdsDidError " + message);
}

void OrinAdsManager::OnUnityAdsDidStart(const std::string&) {}

void OrinAdsManager::OnUnityAdsDidFinish(const std::string& placementId, unityads::ShowResult showResult) {
  OrinLogsManager::DebugLog(this, "Unity Ads: OnUnityAdsDidFinish() " + placementId +
                                      std::string(unityads::showResultName(showResult)));
  if (showResult != unityads::ShowResult::Finished) return;
  platform::AudioListener::setPause(false);
  if (placementId == UnityAdRewardPlacement) callRewardedComplete();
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
  platform::registerType<OrinAllPluginsDonotDestroy>();
  platform::registerType<OrinLogsManager>();
  platform::registerType<OrinAdsManager>()
      .method("showBanner", &OrinAdsManager::showBanner)
      .method("hideBanner", &OrinAdsManager::hideBanner)
      .method("showNativeRect", &OrinAdsManager::showNativeRect)
      .method("hideNativeRect", &OrinAdsManager::hideNativeRect);
}
}  // namespace sdk
