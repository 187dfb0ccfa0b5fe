// The ad networks as OrinAdsManager's walks see them: one adapter per network with code behind
// it (AdMob, Unity Ads, and the in-house cross-promotion interstitial as ORINADS), all behind
// one interface, so the interstitial walk and the rewarded walk are one walk (walkNetworks).
//
// Each adapter holds its network's steps (intializeAdmobBanner, RequestAdmobInterstitial, ...)
// and package handlers (AM_Interstitial_OnAdLoaded, HandleRewardedAdLoaded, OnUnityAdsDidFinish,
// CrossPromoInterstitial__onAdClosed, ...) under their usual names, private. The state they act
// on stays on the manager under the names the developer tools, the dump and tests read (AM_Interstitial,
// bannerView, _currentBannerNetwork, ...), and their lines are written for the manager
// ("OrinLogsManager: OrinAdsManager: ...").
//
// An adapter is a member of its manager and dies with it, so its reference to the manager is
// never stale. Package handlers, reloads and retries hold a platform::Ref to the manager and
// reach the adapter through it; the cross-promotion subscriptions are Connections the adapter
// owns, so they end with it. What a network keeps for itself (handler ids, the Unity listener,
// those subscriptions) is the adapter's.
//
// Main thread only. Nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/admob.h"
#include "platform/ads/unityads.h"
#include "platform/core/event.h"
#include "sdk/ads/ad_attempts.h"
#include "sdk/core/orin_ad_types.h"

class OrinAdsManager;

class AdNetworkAdapter {
 public:
  virtual ~AdNetworkAdapter() = default;
  // Starts the network from the applied configuration and asks for its first ads.
  virtual void initialize() = 0;
  // Whether the network has code for `format`. A rewarded walk ends at a network without.
  virtual bool serves(AdFormat format) const = 0;
  virtual bool isReady(AdFormat format) const = 0;
  // Shows the ready ad of `format`; false (after logging why) when there is none.
  virtual bool show(AdFormat format) = 0;
  // Asks for the next ad of `format`; the manager does so one real second after a show.
  virtual void load(AdFormat format) = 0;
  // False for a network that loads its next ad by itself.
  virtual bool reloadsAfterShow() const { return true; }
};

class AdmobAdapter final : public AdNetworkAdapter {
 public:
  explicit AdmobAdapter(OrinAdsManager& m) : m_(m) {}
  void initialize() override { initializeAdmob(); }
  bool serves(AdFormat format) const override;
  bool isReady(AdFormat format) const override;
  bool show(AdFormat format) override;
  void load(AdFormat format) override;

 private:
  struct ViewTexts {
    const char* disabled;
    const char* notFirst;
    const char* noUnit;
    const char* noSize;
  };
  void initializeAdmob();
  void intializeAdmobAppID();
  void intializeAdmobBanner();
  void intializeAdmobInterstitial();
  void intializeAdmobNativeRect();
  // The banner and the native rectangle are built by one rule: enabled, AdMob first in their
  // list, a unit, a size. Returns a null view (after logging which test failed) otherwise.
  platform::ads::admob::BannerView makeAdmobView(bool enabled, const std::vector<AdNetworkName>& networks,
                                                 BannerSize size, BannerPosition position,
                                                 std::optional<std::string>& unit, const ViewTexts& texts);
  void RequestAdmobBanner();
  void RequestAdmobInterstitial();
  void RequestAdmobNativeRect();
  void RequestAdmobRewardedVideo();
  bool showAdmobInterstitial();
  bool showAdmobRewardedAds();

  void AM_Interstitial_OnAdLoaded(const platform::ads::admob::AdLoadedArgs& args);
  void AM_Interstitial_OnAdFailedToLoad(const platform::ads::admob::AdErrorArgs& args);
  void HandleRewardedAdLoaded(const platform::ads::admob::AdLoadedArgs& args);
  void HandleRewardedAdFailedToLoad(const platform::ads::admob::AdErrorArgs& args);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const platform::ads::admob::AdErrorArgs& args);
  void HandleUserEarnedReward(const platform::ads::admob::Reward& reward);
  void HandleRewardedAdClosed();

  OrinAdsManager& m_;
  // One pair of interstitial handlers per ad object: reloads reuse it.
  uint64_t interstitialLoadedId_ = 0;
  uint64_t interstitialFailedId_ = 0;
};

class UnityAdsAdapter final : public AdNetworkAdapter {
 public:
  explicit UnityAdsAdapter(OrinAdsManager& m) : m_(m) {}
  void initialize() override { intializeUnityAds(); }
  bool serves(AdFormat format) const override;
  bool isReady(AdFormat format) const override;
  bool show(AdFormat format) override;
  void load(AdFormat format) override;
  // Loads a placement by id and keeps the attempt (also the retry of a failed placement).
  void loadUnityPlacement(const std::string& placementId);
  // Unregisters the manager's listener (the manager is going away).
  void removeListener();

 private:
  void intializeUnityAds();
  void intializeUnityBanner();
  void RequestUnityInterstitial();
  void RequestUnityRewardedAds();
  AdFormat unityFormat(const std::string& placementId) const;
  bool ShowUnityInterstitial();
  bool ShowUnityRewardedAds();

  void OnUnityAdsReady(const std::string& placementId);
  void OnUnityAdsDidError(const std::string& message);
  void OnUnityAdsDidFailToLoad(const std::string& placementId, const std::string& message);
  void OnUnityAdsDidStart(const std::string& placementId);
  void OnUnityAdsDidFinish(const std::string& placementId, platform::ads::unityads::ShowResult showResult);

  OrinAdsManager& m_;
  uint64_t listenerId_ = 0;  // one listener for the manager's life
};

// Interstitials only; the widget loads its next app by itself.
class CrossPromoAdapter final : public AdNetworkAdapter {
 public:
  explicit CrossPromoAdapter(OrinAdsManager& m) : m_(m) {}
  void initialize() override { intializeOrinVrossPromotion(); }
  bool serves(AdFormat format) const override { return format == AdFormat::Interstitial; }
  bool isReady(AdFormat format) const override;
  bool show(AdFormat format) override;
  void load(AdFormat) override {}
  bool reloadsAfterShow() const override { return false; }
  // Drops the subscriptions to the widget's events (the manager is going away).
  void unsubscribeCrossPromo();

 private:
  void intializeOrinVrossPromotion();
  bool ShowOrinAdsInterstitial();
  void CrossPromoInterstitial__onAdLoaded(std::string type);
  void CrossPromoInterstitial__onAdOpening(std::string type);
  void CrossPromoInterstitial__onAdClosed(std::string type);
  // The AdMob views leave the screen while the widget is up and come back when it closes, all
  // but those the game hid itself. The Unity banner stays as it is.
  void showAdmobViews(bool shown);

  OrinAdsManager& m_;
  platform::Connection loaded_, opening_, closed_;  // once cross-promotion starts
};
