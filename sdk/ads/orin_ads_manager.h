// OrinAdsManager: the one behaviour the game talks to for ads.
//
// It sits on a persistent node of the first scene ("OrinSDK" in Splash), downloads the ad
// configuration when it starts (AdMediationServerController), initialises the networks the
// configuration names (AdMob and Unity Ads sandboxes, the in-house cross-promotion interstitial
// as ORINADS), and then serves the game: interstitials and rewarded videos per placement, the
// banner and the native rectangle. For each request it walks the placement's server-given
// network list in order and uses the first network with an ad ready: one walk for interstitials
// and rewarded videos, over one adapter per network (ad_network_adapters.h). The networks' steps
// and package handlers are private; the game uses the operations below.
//
// Game-facing use (always through the static accessor, which is null when no manager is live):
//     if (auto* ads = OrinAdsManager::Instance()) ads->ShowInterstitial(PlaceholderName::PauseBtn);
//     platform::Ref<GTPanel> self(this);
//     ads->ShowRewardedVideo(PlaceholderName::RewardedLocation2,
//         [self](const std::string& state, const std::string&) {
//           if (auto* p = self.get(); p && state == "incentivized_result_complete") p->Pay();
//         });
// A raw pointer from Instance() is valid inside the current call only.
//
// Configuration first. The download runs as a routine: frames keep running while it is in
// flight (up to the 10-second timeout), so the splash never freezes. Until it has settled
// (applied, fallen back, or failed for good) the manager serves no ad:
//   - ShouldProceedForAds() answers false ("Ads configuration not applied yet"), so
//     ShowInterstitial shows nothing — an interstitial shown seconds later at another moment
//     would be wrong — and ShowRewardedVideo neither stores nor calls the callback and shows the
//     player the usual "Rewarded video not available, Try again later." alert.
//   - Banner and native-rectangle requests (show, hide, destroy) are remembered, the last one of
//     each wins, and replayed right after the networks are initialised, so a hide asked for by
//     the splash keeps a later-loading native rectangle off the screen.
// isConfigurationSettled() tells whether that point was reached.
//
// Retries (optional, the configuration's "RetryFailedLoads"): a failed load of the AdMob
// interstitial, the AdMob rewarded video or a Unity placement is asked for again after 1, 2, 4
// ... seconds of real time, doubling up to 64 s, and the wait goes back to 1 s once that ad
// loads. Each retry is logged. Without the key a failed load stays failed until the next
// request, as before.
//
// Frequency caps (optional, the configuration's "InterstitialMinSecondsBetween" and
// "InterstitialMaxPerSession"): an interstitial asked for sooner than the least time after the
// last one shown, or past the most per session, is not shown, and the line says which cap and
// the figures. Rewarded videos are never capped: the player asked for them.
//
// Callbacks: the ad packages' events and the Unity listener capture a platform::Ref to this
// manager and do nothing once it is gone. The rewarded completion callback is stored as a
// std::function (the last one given wins, as the callers expect) and called on the main thread.
//
// Main thread only. Nothing here throws.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/admob.h"
#include "platform/ads/unityads.h"
#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/core/routine.h"
#include "sdk/ads/ad_attempts.h"
#include "sdk/ads/ad_network_adapters.h"
#include "sdk/core/ads_config_parser.h"
#include "sdk/core/interstitial_caps.h"
#include "sdk/core/mediation_walk.h"
#include "sdk/core/orin_ad_types.h"

namespace platform {
class WebRequest;
}

namespace sdk {
class SdkState;
}

class OrinAdsManager final : public platform::Behaviour {
  BD_TYPE(OrinAdsManager)
 public:
  // The live manager, or null. When the stored one is gone it searches the loaded scenes, pins
  // the found manager's node across scene loads and switches its log flag on.
  static OrinAdsManager* Instance();

  // ---- game-facing operations ----
  void ShowInterstitial(PlaceholderName placeholderName);
  void ShowRewardedVideo(PlaceholderName placeholderName, OnRewardedComplete rewardedcallback);
  void showBanner();
  void hideBanner();
  void destroyBanner();
  void showNativeRect();
  void hideNativeRect();
  void destroyNativeRect();
  // True when ads are enabled and the configuration has settled; logs why not otherwise.
  bool ShouldProceedForAds();
  bool isConfigurationSettled() const { return configurationSettled_; }
  // Seconds before retry number `failures` (1 after the first failure, doubling, at most 64).
  static double retryDelaySeconds(int failures);

  // ---- read-only records (ad_attempts.h), for the developer tools' ads panel ----
  ConfigSource configurationSource() const { return configSource_; }
  const AdAttempts& attempts() const { return attempts_; }
  // The configuration controller says where what it applies comes from.
  void noteConfigurationSource(ConfigSource source) { configSource_ = source; }

  // ---- configuration (written by the editor/scene and by AdMediationServerController) ----
  bool _OrinLogs = true;
  bool _AllEnabled = false;
  bool _TestMode = false;
  bool _RetryFailedLoads = false;  // from the configuration only
  InterstitialCaps _interstitialCaps;  // from the configuration only; off by default
  OrinAdType _orinAdType;
  OrinAdNetworkIDS _orinAdNetworkIDS;

  // ---- run-time state (public for the developer tools and tests) ----
  bool isFromAwake = false;
  bool _isDevBannerHide = false;
  bool _isDevNativeHide = false;
  bool _isCrossInterVisible = false;
  std::string UnityAdRewardPlacement = "rewardedVideo";
  std::string UnityAdVideoPlacement = "video";
  std::string UnityAdBannerPlacement = "Banner";
  platform::ads::admob::BannerView bannerView;
  platform::ads::admob::InterstitialAd AM_Interstitial;
  platform::ads::admob::BannerView nativeRectView;
  platform::ads::admob::RewardedAd AM_rewardedAd;
  AdNetworkName _currentBannerNetwork = AdNetworkName::NONE;
  AdNetworkName _currentNativeRectNetwork = AdNetworkName::NONE;
  OnRewardedComplete tmpOnRewardedComplete;

  // ---- used inside the SDK ----
  // Starts the configuration request with its 10-second timeout; the caller awaits it.
  std::shared_ptr<platform::WebRequest> GetAdsJson(std::string url,
                                                   const std::vector<std::pair<std::string, std::string>>& headers = {});
  // The fallback: applies the packaged "AdsData" text.
  void ReadJsonAdsDataFromFile();
  // Called by the download routine once it has finished, whatever the outcome.
  void onConfigurationSettled();

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

 protected:
  void awake() override;
  void onEnable() override;
  void start() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AdmobAdapter;
  friend class UnityAdsAdapter;
  friend class CrossPromoAdapter;

  // ---- the networks and the walk of a placement's list (ad_network_adapters.h) ----
  // Walks `networks` for an ad of `format` and shows the first one ready; `walk` prefixes the
  // lines ("ShowInterstitial(): "). The rules are the core's (sdk/core/mediation_walk.h).
  orin::WalkEnd walkNetworks(const char* walk, AdFormat format, const std::vector<AdNetworkName>& networks);
  orin::WalkLog logLine() const;  // a line through the log gate, on this manager's behalf
  AdNetworkAdapter* adapterFor(AdNetworkName network);
  // The next ad of `format` on `network`, one real second after one was shown or closed.
  platform::Routine ReloadAfterShow(AdNetworkName network, AdFormat format);
  AdmobAdapter admob_{*this};
  UnityAdsAdapter unity_{*this};
  CrossPromoAdapter crossPromo_{*this};

  // ---- what the configuration event starts ----
  void IntializeAdnetworks();
  void AdMediationServerController_onPopulateOrinAdsParmsCallback();
  platform::Routine ShowBannerWhenReady();

  // One per retried ad: failures since its last successful load, and the pending retry.
  struct LoadRetry {
    int failures = 0;
    platform::RoutineId routine = 0;
  };
  void retryLoad(LoadRetry& retry, const std::string& what, void (OrinAdsManager::*reload)(const std::string&),
                 const std::string& argument);
  void loadSucceeded(LoadRetry& retry);
  void reloadAdmobInterstitial(const std::string&) { admob_.load(AdFormat::Interstitial); }
  void reloadAdmobRewarded(const std::string&) { admob_.load(AdFormat::Rewarded); }
  void reloadUnityPlacement(const std::string& placementId);
  platform::Routine RetryAfter(double seconds, void (OrinAdsManager::*reload)(const std::string&), std::string argument);
  LoadRetry interstitialRetry_;
  LoadRetry rewardedRetry_;
  std::map<std::string, LoadRetry> unityRetries_;

  enum class ViewRequest : int32_t { None, Show, Hide, Destroy };
  void applyViewRequest(ViewRequest request, bool banner);
  void showRewardedUnavailableAlert();
  void callRewardedComplete();

  friend class sdk::SdkState;  // clears it when the engine goes (sdk/sdk_state.h)
  static inline platform::Ref<OrinAdsManager> _instance;
  bool configurationSettled_ = false;
  ConfigSource configSource_ = ConfigSource::Pending;
  AdAttempts attempts_;
  // Refuses, with the reason logged, an interstitial that a cap forbids now.
  bool interstitialCapped(PlaceholderName placeholderName);
  orin::InterstitialPacing pacing_;
  ViewRequest pendingBanner_ = ViewRequest::None;
  ViewRequest pendingNative_ = ViewRequest::None;
  platform::Connection populateParams_;  // held while enabled
  platform::RoutineId bannerPoll_ = 0;
};
