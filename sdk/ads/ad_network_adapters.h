// The ad networks as OrinAdsManager's walks see them: one adapter per network with code behind
// it (AdMob, Unity Ads, and the in-house cross-promotion interstitial as ORINADS), all behind
// one interface, so the interstitial walk and the rewarded walk are one walk (walkNetworks).
//
// An adapter is a member of its manager and dies with it, so its reference to the manager is
// never stale. It holds no state of its own: the network objects, identifiers and flags stay on
// the manager under the names the inspector, the dump and tests read, and the network's steps
// and package handlers (intializeAdmobBanner, HandleRewardedAdLoaded, ...) are the manager's
// private members the adapter drives. Everything that outlives a call (package handlers,
// reloads) holds a platform::Ref to the manager, never an adapter.
//
// Main thread only. Nothing here throws.
#pragma once

#include "sdk/ads/ad_attempts.h"
#include "sdk/ads/orin_ad_types.h"

class OrinAdsManager;

class AdNetworkAdapter {
 public:
  virtual ~AdNetworkAdapter() = default;
  virtual AdNetworkName network() const = 0;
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
  AdNetworkName network() const override { return AdNetworkName::ADMOB; }
  bool serves(AdFormat format) const override;
  bool isReady(AdFormat format) const override;
  bool show(AdFormat format) override;
  void load(AdFormat format) override;

 private:
  OrinAdsManager& m_;
};

class UnityAdsAdapter final : public AdNetworkAdapter {
 public:
  explicit UnityAdsAdapter(OrinAdsManager& m) : m_(m) {}
  AdNetworkName network() const override { return AdNetworkName::UNITY; }
  bool serves(AdFormat format) const override;
  bool isReady(AdFormat format) const override;
  bool show(AdFormat format) override;
  void load(AdFormat format) override;

 private:
  OrinAdsManager& m_;
};

// Interstitials only; the widget loads its next app by itself.
class CrossPromoAdapter final : public AdNetworkAdapter {
 public:
  explicit CrossPromoAdapter(OrinAdsManager& m) : m_(m) {}
  AdNetworkName network() const override { return AdNetworkName::ORINADS; }
  bool serves(AdFormat format) const override { return format == AdFormat::Interstitial; }
  bool isReady(AdFormat format) const override;
  bool show(AdFormat format) override;
  void load(AdFormat) override {}
  bool reloadsAfterShow() const override { return false; }

 private:
  OrinAdsManager& m_;
};
