// The ads sandbox's AdMob-style package (admob.h): initialisation, banner views, interstitials
// and rewarded ads.
#include "sandbox_internal.h"

namespace platform::ads {
using namespace sandbox_impl;

// =========================================================================================
// AdMob-style package
// =========================================================================================
namespace admob {

const AdSize AdSize::Banner{320, 50, false};
const AdSize AdSize::MediumRectangle{300, 250, false};
const AdSize AdSize::IABBanner{468, 60, false};
const AdSize AdSize::Leaderboard{728, 90, false};
// The width stays 0 because fullWidth is set: sizeText then prints "full-width x 50" and does not
// read the width, while Banner prints "320x50".
const AdSize AdSize::SmartBanner{0, 50, true};

void setPrivacy(const Privacy& privacy) {
  st().admobPrivacy = privacy;
  info(std::string("AdMob privacy: personalised ads ") + (privacy.personalisedAds ? "allowed" : "off") +
       ", child-directed " + (privacy.childDirected ? "yes" : "no"));
}

Privacy privacy() { return st().admobPrivacy; }

// The first call with a non-empty id wins. An empty id leaves the flag unset, so a later call can
// still succeed, and a call after success is only logged. The flag goes back to false when
// resetSandbox replaces the state.
void initialize(std::string_view appId) {
  if (st().admobInitialized) {
    info("AdMob initialize(" + inQuotes(appId) + ") ignored: already initialised");
    return;
  }
  if (appId.empty()) {
    error("AdMob initialize(\"\") refused: pass the application id");
    return;
  }
  st().admobInitialized = true;
  info("AdMob initialize(" + inQuotes(appId) + ")");
}

bool isInitialized() { return st().admobInitialized; }

namespace {
// The unitId() methods return a reference, so a handle without state needs a string that outlives
// the call.
const std::string kEmpty;

std::string label(const FullScreenState& s) {
  return std::string("AdMob ") + std::string(kindName(s.kind)) + " " + inQuotes(s.unit);
}

// Load path shared by interstitials and rewarded ads. Every outcome past the destroyed check
// reaches the caller as a posted event: failedToLoadEvent when AdMob is not initialised or the
// draw says fail, loadedEvent otherwise. The loads of one ad are independent, each with its own
// draw and timer.
void loadFullScreen(const std::shared_ptr<FullScreenState>& ad) {
  if (!ad) return;
  if (ad->destroyed) {
    error(label(*ad) + ": load on a destroyed ad ignored; create a new one");
    return;
  }
  info(label(*ad) + ": load");
  if (!st().admobInitialized) {
    const std::string message = "AdMob is not initialised: call admob::initialize(appId) first";
    error(label(*ad) + ": load failed: " + message);
    postWeak(ad, [message](FullScreenState& s) { s.failedToLoadEvent.raise(AdErrorArgs{message}); });
    return;
  }
  // Drawn at the call and not when the timer fires, so for a given seed the results follow the
  // order of the load calls, whatever the latency.
  const bool fail = drawLoadFailure();
  // The timer holds the ad weakly, so a pending load does not keep alive an ad whose handles are
  // gone.
  std::weak_ptr<FullScreenState> weak = ad;
  schedule(st().settings.latencySeconds, [weak, fail] {
    auto s = weak.lock();
    if (!s || s->destroyed) return;
    // A failed load leaves `loaded` as it was, so an ad that an earlier load made ready can still
    // be shown.
    if (fail) {
      info(label(*s) + ": failed to load (no fill)");
      postWeak(s, [](FullScreenState& a) { a.failedToLoadEvent.raise(AdErrorArgs{"No fill"}); });
    } else {
      // The flag changes here and the event is only posted, so isLoaded() can already be true
      // before the onAdLoaded handlers run.
      s->loaded = true;
      info(label(*s) + ": loaded");
      postWeak(s, [](FullScreenState& a) { a.loadedEvent.raise(AdLoadedArgs{a.unit}); });
    }
  });
}

// A repeated destroy does nothing. The flag is set before dropFromScreen, so events already posted
// for this ad find `destroyed` set and are skipped when their turn comes.
void destroyFullScreen(const std::shared_ptr<FullScreenState>& ad) {
  if (!ad || ad->destroyed) return;
  info(label(*ad) + ": destroy");
  ad->destroyed = true;
  ad->loaded = false;
  ad->clearHandlers();
  dropFromScreen(ad.get());
}

// Creates the state behind a full-screen handle and registers it weakly, so that resetSandbox can
// mark it destroyed while the caller still holds it.
std::shared_ptr<FullScreenState> makeFullScreen(AdKind kind, std::string_view unitId) {
  auto s = std::make_shared<FullScreenState>();
  s->kind = kind;
  s->unit = std::string(unitId);
  // Entries of dropped ads are swept out at each creation, which keeps the list from growing with
  // every ad made during a run.
  std::erase_if(st().fullScreenAds, [](const auto& w) { return w.expired(); });
  st().fullScreenAds.push_back(s);
  info(label(*s) + ": create");
  return s;
}
}  // namespace

// ---- BannerView ----

BannerView::BannerView(std::string_view unitId, AdSize size, AdPosition position)
    : state_(std::make_shared<detail::BannerState>()) {
  state_->unit = std::string(unitId);
  state_->size = size;
  state_->position = position;
  // The list converts this to a weak_ptr: the handle owns the banner, and the list only lets
  // resetSandbox find it.
  st().banners.push_back(state_);
  info("AdMob banner " + inQuotes(unitId) + ": create " + sizeText(size) + " at " +
       std::string(positionName(toScreen(position))));
}

// A banner has no events here, so callers learn the result from isLoaded() and the log. The
// request is not read.
void BannerView::load(const AdRequest&) {
  if (!state_) return;
  const std::string name = "AdMob banner " + inQuotes(state_->unit);
  if (state_->destroyed) {
    error(name + ": load on a destroyed banner view ignored; create a new one");
    return;
  }
  info(name + ": load");
  if (!st().admobInitialized) {
    error(name + ": load failed: AdMob is not initialised: call admob::initialize(appId) first");
    return;
  }
  const bool fail = drawLoadFailure();
  std::weak_ptr<detail::BannerState> weak = state_;
  // `name` is captured by value because this runs after load() has returned and its locals are
  // gone.
  schedule(st().settings.latencySeconds, [weak, fail, name] {
    auto b = weak.lock();
    if (!b || b->destroyed) return;
    if (fail) {
      info(name + ": failed to load (no fill)");
      return;
    }
    b->loaded = true;
    // `hidden` is read when the timer fires, so a hide() or show() made during the latency counts.
    // A hidden banner still loads.
    info(name + (b->hidden ? ": loaded (hidden)" : ": loaded, on screen"));
  });
}

// Only clears the hidden flag and starts no load. A banner begins with hidden = false, so it
// becomes visible on loading even if show() was never called.
void BannerView::show() {
  if (!state_ || state_->destroyed) return;
  state_->hidden = false;
  info("AdMob banner " + inQuotes(state_->unit) + ": show" + (state_->loaded ? "" : " (on screen once loaded)"));
}

void BannerView::hide() {
  if (!state_ || state_->destroyed) return;
  state_->hidden = true;
  info("AdMob banner " + inQuotes(state_->unit) + ": hide");
}

// Setting the flag also cancels a pending load in effect, because its timer returns early on a
// destroyed banner. The state itself stays, so unitId() still answers afterwards.
void BannerView::destroy() {
  if (!state_ || state_->destroyed) return;
  state_->destroyed = true;
  state_->loaded = false;
  info("AdMob banner " + inQuotes(state_->unit) + ": destroy");
}

bool BannerView::isLoaded() const { return state_ && !state_->destroyed && state_->loaded; }
bool BannerView::isVisible() const { return isLoaded() && !state_->hidden; }
const std::string& BannerView::unitId() const { return state_ ? state_->unit : kEmpty; }

// ---- InterstitialAd ----

InterstitialAd::InterstitialAd(std::string_view unitId) : state_(makeFullScreen(AdKind::Interstitial, unitId)) {}

void InterstitialAd::load(const AdRequest&) { loadFullScreen(state_); }
bool InterstitialAd::isLoaded() const { return state_ && !state_->destroyed && state_->loaded; }
void InterstitialAd::destroy() { destroyFullScreen(state_); }
const std::string& InterstitialAd::unitId() const { return state_ ? state_->unit : kEmpty; }

// Refusals are only logged and raise no event, unlike RewardedAd::show(), which reports most of
// them through failedToShowEvent. A refusal because another ad is on screen leaves `loaded` set,
// so the same ad can be shown later without a new load.
void InterstitialAd::show() {
  if (!state_) return;
  if (state_->destroyed) {
    error(label(*state_) + ": show on a destroyed ad ignored");
    return;
  }
  info(label(*state_) + ": show");
  if (!state_->loaded) {
    info(label(*state_) + ": show ignored: not loaded");
    return;
  }
  if (st().onScreen) {
    error(label(*state_) + ": show refused: another full-screen ad is on screen");
    return;
  }
  state_->loaded = false;  // one load serves one show
  // The copy goes to putOnScreen and into the callbacks, so the ad outlives a handle that the
  // caller replaces during the show.
  auto ad = state_;
  // The outcome is ignored: an interstitial raises closedEvent however it ended.
  putOnScreen({AdNetwork::AdMob, AdKind::Interstitial, ad->unit}, false, ad, [ad](AdOutcome) {
    postStrong(ad, [](FullScreenState& s) { s.closedEvent.raise(); });
  });
  postStrong(ad, [](FullScreenState& s) { s.openingEvent.raise(); });
}

// The event accessors need a handle that has state, whereas isLoaded() and unitId() also accept
// one without. The reference points into the ad's state, and destroy() removes the handlers added
// through it.
AdEvent<const AdLoadedArgs&>& InterstitialAd::onAdLoaded() { return state_->loadedEvent; }
AdEvent<const AdErrorArgs&>& InterstitialAd::onAdFailedToLoad() { return state_->failedToLoadEvent; }
AdEvent<>& InterstitialAd::onAdOpening() { return state_->openingEvent; }
AdEvent<>& InterstitialAd::onAdClosed() { return state_->closedEvent; }

// ---- RewardedAd ----

RewardedAd::RewardedAd(std::string_view unitId) : state_(makeFullScreen(AdKind::Rewarded, unitId)) {}

void RewardedAd::load(const AdRequest&) { loadFullScreen(state_); }
bool RewardedAd::isLoaded() const { return state_ && !state_->destroyed && state_->loaded; }
void RewardedAd::destroy() { destroyFullScreen(state_); }
const std::string& RewardedAd::unitId() const { return state_ ? state_->unit : kEmpty; }

// Without state or on a destroyed ad it raises nothing. Past that point a show that cannot start
// posts failedToShowEvent, and one that starts posts openingEvent, with its closing events left to
// the finish callback.
void RewardedAd::show() {
  if (!state_) return;
  if (state_->destroyed) {
    error(label(*state_) + ": show on a destroyed ad ignored");
    return;
  }
  info(label(*state_) + ": show");
  auto ad = state_;
  // Capturing by reference is fine for this helper because it is called only inside show(). The
  // posted lambda runs later and so takes its own copy of the message.
  auto failToShow = [&](const std::string& message) {
    info(label(*ad) + ": failed to show: " + message);
    postStrong(ad, [message](FullScreenState& s) { s.failedToShowEvent.raise(AdErrorArgs{message}); });
  };
  if (!ad->loaded) return failToShow("The ad is not loaded");
  if (st().onScreen) return failToShow("Another full-screen ad is on screen");
  // The load is used up before the forced failure below, so with rewardedOutcome=failed each
  // further attempt needs a new load. The two refusals above leave the flag alone.
  ad->loaded = false;
  if (st().settings.rewardedOutcome == AdOutcome::Failed) return failToShow("The ad failed to play (sandbox rewardedOutcome=failed)");
  putOnScreen({AdNetwork::AdMob, AdKind::Rewarded, ad->unit}, true, ad, [ad](AdOutcome outcome) {
    switch (outcome) {
      case AdOutcome::Completed: {
        // The reward is read from the settings when the ad finishes, not when show() was called,
        // and then copied into the event so that later changes do not affect it.
        Reward reward{st().settings.rewardAmount, st().settings.rewardType};
        // The reward is posted ahead of the closed event, and only a completed ad earns one. A
        // skipped ad posts just the closed event.
        postStrong(ad, [reward](FullScreenState& s) { s.earnedRewardEvent.raise(reward); });
        postStrong(ad, [](FullScreenState& s) { s.closedEvent.raise(); });
        break;
      }
      case AdOutcome::Skipped:
        postStrong(ad, [](FullScreenState& s) { s.closedEvent.raise(); });
        break;
      // A failure during play ends the show with failedToShowEvent and no closedEvent, so a caller
      // that resumes its game on closing must handle both.
      case AdOutcome::Failed:
        postStrong(ad, [](FullScreenState& s) {
          s.failedToShowEvent.raise(AdErrorArgs{"The ad failed while playing"});
        });
        break;
    }
  });
  postStrong(ad, [](FullScreenState& s) { s.openingEvent.raise(); });
}

AdEvent<const AdLoadedArgs&>& RewardedAd::onAdLoaded() { return state_->loadedEvent; }
AdEvent<const AdErrorArgs&>& RewardedAd::onAdFailedToLoad() { return state_->failedToLoadEvent; }
AdEvent<>& RewardedAd::onAdOpening() { return state_->openingEvent; }
AdEvent<const AdErrorArgs&>& RewardedAd::onAdFailedToShow() { return state_->failedToShowEvent; }
AdEvent<const Reward&>& RewardedAd::onUserEarnedReward() { return state_->earnedRewardEvent; }
AdEvent<>& RewardedAd::onAdClosed() { return state_->closedEvent; }

}  // namespace admob
}  // namespace platform::ads
