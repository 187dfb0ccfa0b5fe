// The ads sandbox's parts share this header; nothing outside platform/ads includes it.
//
// The parts: sandbox_state.cpp (the run's state, timers, the clock, names), sandbox.cpp (the ad
// on screen: the overlay node, its countdown and the inspection calls), sandbox_settings.cpp
// (the --ads-sandbox text), sandbox_admob.cpp and sandbox_unityads.cpp (the two networks).
//
//
// How time works: a load or an auto-close is a Timer with a due time on the sandbox clock. The
// module runs due timers at the start of a frame; a timer changes the ad's state there and
// posts the caller's callback, which therefore arrives one frame later still. Callbacks never run
// inside the caller's own call.
//
// How lifetimes work: timers and load callbacks hold weak_ptrs, so an ad whose last handle was
// dropped is simply forgotten. The on-screen ad is held strongly by the sandbox until it closes,
// and the events of that show hold it strongly too, so they reach their handlers even when the
// caller already replaced its handle. `destroy()` sets a flag that every delivery checks, and
// clears the handlers, so a destroyed ad is never called back into. `resetSandbox` bumps an
// epoch that every posted callback checks, so nothing from before a reset is delivered after it.
#pragma once

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ads/admob.h"
#include "platform/ads/sandbox.h"
#include "platform/ads/unityads.h"
#include "platform/core/frame_services.h"
#include "platform/ui/canvas.h"

namespace platform::ads {

namespace admob::detail {
struct BannerState {
  std::string unit;
  AdSize size;
  AdPosition position = AdPosition::Top;
  bool loaded = false;
  bool hidden = false;
  bool destroyed = false;
};

struct FullScreenState {
  AdKind kind = AdKind::Interstitial;
  std::string unit;
  bool loaded = false;
  bool destroyed = false;
  AdEvent<const AdLoadedArgs&> loadedEvent;
  AdEvent<const AdErrorArgs&> failedToLoadEvent;
  AdEvent<> openingEvent;
  AdEvent<const AdErrorArgs&> failedToShowEvent;
  AdEvent<const Reward&> earnedRewardEvent;
  AdEvent<> closedEvent;

  void clearHandlers() {
    loadedEvent.clear();
    failedToLoadEvent.clear();
    openingEvent.clear();
    failedToShowEvent.clear();
    earnedRewardEvent.clear();
    closedEvent.clear();
  }
};
}  // namespace admob::detail

namespace sandbox_impl {
using admob::detail::BannerState;
using admob::detail::FullScreenState;

struct Timer {
  double due;
  std::function<void()> fire;
};

struct OnScreen {
  ShownAd info;
  uint64_t token;
  bool rewardedKind;
  std::function<void(AdOutcome)> finish;  // posts the closing events of this show
  std::shared_ptr<void> keepAlive;        // the AdMob ad object while it is on screen
  double closesAt = -1;                   // when it closes by itself; -1: when the player closes it
  Ref<Text> countdown;                    // "Closes in N s" while closesAt is set
  int shownSeconds = -1;                  // the N on display
};

struct UnityPlacement {
  bool ready = false;
};
}  // namespace sandbox_impl

struct AdsSandboxModule::State {
  SandboxSettings settings;
  std::mt19937_64 rng{1};
  std::function<double()> clock;
  uint64_t epoch = 1;
  uint64_t nextToken = 0;
  std::vector<sandbox_impl::Timer> timers;
  std::vector<sandbox_impl::Timer> dueTimers;  // reused by the pump so an idle frame allocates nothing
  std::optional<sandbox_impl::OnScreen> onScreen;
  Ref<Node> onScreenNode;  // "/Overlay/Ad" while onScreen is set
  Ref<Node> bannersNode;   // "/Overlay/Banners" while banners are drawn
  std::string drawnBanners;  // what bannersNode shows, so it is rebuilt only on a change

  bool admobInitialized = false;
  Privacy admobPrivacy;
  std::vector<std::weak_ptr<sandbox_impl::BannerState>> banners;
  std::vector<std::weak_ptr<sandbox_impl::FullScreenState>> fullScreenAds;  // so a reset can retire them

  bool unityInitialized = false;
  bool unityTestMode = false;
  Privacy unityPrivacy;
  std::vector<std::pair<uint64_t, unityads::Listener>> listeners;
  uint64_t lastListenerId = 0;
  std::map<std::string, sandbox_impl::UnityPlacement, std::less<>> placements;
  unityads::BannerPosition unityBannerPosition = unityads::BannerPosition::BottomCenter;
  std::string unityBannerPlacement;
  bool unityBannerVisible = false;
};

namespace sandbox_impl {
using State = AdsSandboxModule::State;

// ---- state and timers (sandbox_state.cpp) ----
// The sandbox of the current engine. Using an ad network with no engine running is a
// programmer error: every ad call happens inside a run.
State& st();
double now();
void info(const std::string& text);
void error(const std::string& text);
std::string inQuotes(std::string_view s);
void schedule(double delaySeconds, std::function<void()> fire);
// Posts `fn` to a later frame; dropped if the sandbox is reset before it runs.
void post(std::function<void()> fn);

// Load results: a dropped or destroyed ad gets nothing.
template <class F>
void postWeak(const std::shared_ptr<FullScreenState>& ad, F f) {
  std::weak_ptr<FullScreenState> weak = ad;
  post([weak, f] {
    if (auto s = weak.lock(); s && !s->destroyed) f(*s);
  });
}

// Events of a show in progress: they keep the ad alive until delivered; destroy() still stops them.
template <class F>
void postStrong(const std::shared_ptr<FullScreenState>& ad, F f) {
  post([ad, f] {
    if (!ad->destroyed) f(*ad);
  });
}

bool drawLoadFailure();
// The auto-close delay in force: the setting, or 1 s headless and never in a window; -1: never.
double effectiveAutoClose();
ScreenPosition toScreen(admob::AdPosition p);
ScreenPosition toScreen(unityads::BannerPosition p);
std::string sizeText(const admob::AdSize& s);

// ---- the ad on screen (sandbox.cpp) ----
// Puts a full-screen ad on screen with its overlay node; `finish` posts its closing events.
void putOnScreen(ShownAd shown, bool rewardedKind, std::shared_ptr<void> keepAlive,
                 std::function<void(AdOutcome)> finish);
// Takes an AdMob ad off screen without any event (its destroy()).
void dropFromScreen(const void* ad);
// Refreshes the "Closes in N s" text of the ad on screen (each frame).
// Keeps "/Overlay/Banners" in step with visibleBanners() (SandboxSettings::drawBanners).
void drawBanners();
void showCountdown();
}  // namespace sandbox_impl
}  // namespace platform::ads
