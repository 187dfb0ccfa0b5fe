// The first ad-network client package (AdMob-style calls), backed by the ads sandbox
// (sandbox.h): initialise with an application id; banner views; interstitials; rewarded ads.
//
// Objects are shared handles: copies refer to the same ad; an empty (default) handle does
// nothing. An ad stops calling back as soon as `destroy()` is called on it, or when the last
// handle is dropped while it is not on screen (a pending load is then forgotten). An ad that is
// on screen keeps itself alive until it closes, so the events of that show (reward, closed)
// still arrive after the caller replaced its handle with a fresh ad.
//
// Every event is raised on the main thread in a later frame than the call that caused it.
// Loads before `initialize` fail (the failed-to-load event says why); a banner view appears on
// screen by itself once loaded, unless it was hidden. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ads/ad_event.h"

namespace platform::ads::admob {

// Starts the package with the application identifier. A second call is logged and ignored.
void initialize(std::string_view appId);
bool isInitialized();
// The user's privacy choice; the last call wins, also after initialisation.
void setPrivacy(const Privacy& privacy);
Privacy privacy();

// The sandbox has no targeting: a request carries nothing, as the callers build it empty.
struct AdRequest {};

struct AdSize {
  int width = 0;  // dp; 0 with fullWidth = the screen's width
  int height = 0;
  bool fullWidth = false;

  static const AdSize Banner;           // 320 x 50
  static const AdSize MediumRectangle;  // 300 x 250
  static const AdSize IABBanner;        // 468 x 60
  static const AdSize Leaderboard;      // 728 x 90
  static const AdSize SmartBanner;      // full width x 50
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdLoadedArgs {
  std::string unitId;
  std::string text() const { return "AdLoaded(" + unitId + ")"; }
};
struct AdErrorArgs {
  std::string message;
};
struct Reward {
  double amount = 0;
  std::string type;
};

namespace detail {
struct BannerState;
struct FullScreenState;
}  // namespace detail

class BannerView {
 public:
  BannerView() = default;
  BannerView(std::string_view unitId, AdSize size, AdPosition position);

  void load(const AdRequest& request);
  void show();
  void hide();
  void destroy();  // takes it off screen; the handle is inert afterwards

  bool isNull() const { return !state_; }
  bool isLoaded() const;
  bool isVisible() const;  // loaded, not hidden, not destroyed
  const std::string& unitId() const;

 private:
  std::shared_ptr<detail::BannerState> state_;
};

class InterstitialAd {
 public:
  InterstitialAd() = default;
  explicit InterstitialAd(std::string_view unitId);

  void load(const AdRequest& request);
  bool isLoaded() const;
  void show();  // a show of an unloaded ad is logged and does nothing
  void destroy();

  bool isNull() const { return !state_; }
  const std::string& unitId() const;

  AdEvent<const AdLoadedArgs&>& onAdLoaded();
  AdEvent<const AdErrorArgs&>& onAdFailedToLoad();
  AdEvent<>& onAdOpening();
  AdEvent<>& onAdClosed();

 private:
  std::shared_ptr<detail::FullScreenState> state_;
};

// One rewarded ad serves one video; create a new one for the next.
class RewardedAd {
 public:
  RewardedAd() = default;
  explicit RewardedAd(std::string_view unitId);

  void load(const AdRequest& request);
  bool isLoaded() const;
  // Unloaded ad, another ad on screen, or rewardedOutcome=failed: raises onAdFailedToShow.
  void show();
  void destroy();

  bool isNull() const { return !state_; }
  const std::string& unitId() const;

  AdEvent<const AdLoadedArgs&>& onAdLoaded();
  AdEvent<const AdErrorArgs&>& onAdFailedToLoad();
  AdEvent<>& onAdOpening();
  AdEvent<const AdErrorArgs&>& onAdFailedToShow();
  AdEvent<const Reward&>& onUserEarnedReward();
  AdEvent<>& onAdClosed();

 private:
  std::shared_ptr<detail::FullScreenState> state_;
};

}  // namespace platform::ads::admob
