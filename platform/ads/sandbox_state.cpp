// The ads sandbox's run state and timers: the engine module that owns them, the clock, posting
// to a later frame, the settings in force, the names, and the per-frame pump.
#include <chrono>
#include <cmath>

#include "sandbox_internal.h"
#include "platform/audio/listener.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace platform::ads {
using namespace sandbox_impl;

AdsSandboxModule::AdsSandboxModule() : state_(std::make_unique<State>()) {}
// Defined here, where State is a complete type, because destroying the unique_ptr needs its full
// definition.
AdsSandboxModule::~AdsSandboxModule() = default;
void AdsSandboxModule::attach(Engine&) { registerType<SandboxAdScreen>(); }
void AdsSandboxModule::frame(double) { internal::pumpSandbox(); }
void AdsSandboxModule::detach(Engine&) { internal::resetSandbox(); }

namespace sandbox_impl {
State& st() {
  auto* sandbox = Engine::currentModule<AdsSandboxModule>();
  assert(sandbox && "the ads sandbox needs an engine with the AdsSandboxModule (platform/runtime)");
  return sandbox->state();
}

// Timer due times and this clock must share one origin. Changing the clock while timers are
// pending therefore shifts when they fire, since their due times are already fixed.
double now() {
  if (st().clock) return st().clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void info(const std::string& text) { log::info("AdsSandbox: " + text); }
void error(const std::string& text) { log::error("AdsSandbox: " + text); }
std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Stores an absolute due time. A negative delay counts as 0, and even a delay of 0 waits for a
// pump, so `fire` does not run inside this call.
void schedule(double delaySeconds, std::function<void()> fire) {
  st().timers.push_back({now() + std::max(0.0, delaySeconds), std::move(fire)});
}

// Posts `fn` to a later frame; dropped if the sandbox is reset before it runs.
void post(std::function<void()> fn) {
  const uint64_t epoch = st().epoch;
  postToMainThread([epoch, fn = std::move(fn)] {
    if (st().epoch == epoch) fn();
  });
}

// The draw lies in [0, 1) and the comparison is strict, so a rate of 0 never fails and a rate of 1
// always does. At 0.25 a draw of 0.1 fails and a draw of 0.25 loads. Each call advances the
// generator, which both networks share.
bool drawLoadFailure() {
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  return dist(st().rng) < st().settings.failRate;
}

// A stored value is returned as it is, including the -1 that "never" sets. Only an unset value
// depends on headless mode.
double effectiveAutoClose() {
  const auto& setting = st().settings.autoCloseSeconds;
  if (!setting) return Application::isHeadless() ? 1.0 : -1.0;
  return *setting;
}

ScreenPosition toScreen(admob::AdPosition p) {
  using P = admob::AdPosition;
  switch (p) {
    case P::Top: return ScreenPosition::Top;
    case P::Bottom: return ScreenPosition::Bottom;
    case P::TopLeft: return ScreenPosition::TopLeft;
    case P::TopRight: return ScreenPosition::TopRight;
    case P::BottomLeft: return ScreenPosition::BottomLeft;
    case P::BottomRight: return ScreenPosition::BottomRight;
    case P::Center: return ScreenPosition::Center;
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new position lacks a case.
  return ScreenPosition::Top;
}

ScreenPosition toScreen(unityads::BannerPosition p) {
  using P = unityads::BannerPosition;
  switch (p) {
    case P::TopLeft: return ScreenPosition::TopLeft;
    case P::TopCenter: return ScreenPosition::Top;
    case P::TopRight: return ScreenPosition::TopRight;
    case P::BottomLeft: return ScreenPosition::BottomLeft;
    case P::BottomCenter: return ScreenPosition::Bottom;
    case P::BottomRight: return ScreenPosition::BottomRight;
    case P::Center: return ScreenPosition::Center;
  }
  return ScreenPosition::Top;
}

std::string sizeText(const admob::AdSize& s) {
  if (s.fullWidth) return "full-width x " + std::to_string(s.height);
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}
}  // namespace sandbox_impl

// ---- Names ------------------------------------------------------------------------------

std::string_view outcomeName(AdOutcome outcome) {
  switch (outcome) {
    case AdOutcome::Completed: return "completed";
    case AdOutcome::Skipped: return "skipped";
    case AdOutcome::Failed: return "failed";
  }
  return "unknown";
}

std::string_view networkName(AdNetwork network) {
  return network == AdNetwork::AdMob ? "AdMob" : "UnityAds";
}

std::string_view kindName(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::UnityPlacement: return "placement";
  }
  return "unknown";
}

std::string_view positionName(ScreenPosition pos) {
  switch (pos) {
    case ScreenPosition::TopLeft: return "TopLeft";
    case ScreenPosition::Top: return "Top";
    case ScreenPosition::TopRight: return "TopRight";
    case ScreenPosition::Center: return "Center";
    case ScreenPosition::BottomLeft: return "BottomLeft";
    case ScreenPosition::Bottom: return "Bottom";
    case ScreenPosition::BottomRight: return "BottomRight";
  }
  return "unknown";
}

// ---- Settings ---------------------------------------------------------------------------

const SandboxSettings& sandboxSettings() { return st().settings; }

// Reseeding makes a run repeatable: the same settings followed by the same loads give the same
// failures. Loads already scheduled keep the due time and result they were given.
void setSandboxSettings(const SandboxSettings& settings) {
  st().settings = settings;
  st().rng.seed(settings.seed);
}

void setSandboxClock(std::function<double()> nowSeconds) { st().clock = std::move(nowSeconds); }

namespace internal {
// Ads that callers still hold are marked destroyed first, because the lists needed to find them
// vanish with the old state. Replacing the state also drops pending timers, listeners, placements,
// the settings and any custom clock.
void resetSandbox() {
  if (!Engine::currentModule<AdsSandboxModule>()) return;  // no run: nothing to reset
  // Saved before the state is replaced, because a fresh State starts again at epoch 1. From epoch
  // 1 this gives 2, and without the restore below, callbacks posted before the reset would match
  // the new state and run.
  const uint64_t epoch = st().epoch + 1;
  // Ads made before the reset stay inert: they belong to a sandbox that no longer exists.
  for (auto& weak : st().banners)
    if (auto b = weak.lock()) b->destroyed = true;
  for (auto& weak : st().fullScreenAds) {
    if (auto a = weak.lock()) {
      a->destroyed = true;
      a->loaded = false;
      a->clearHandlers();
    }
  }
  destroy(st().onScreenNode.get());
  destroy(st().bannersNode.get());
  st() = State{};
  st().epoch = epoch;
  // Done whether or not an ad was showing, so a reset in the middle of a show cannot leave the
  // audio paused.
  AudioListener::setPause(false);
}

// The countdown and banners are refreshed before the early return because they need updating even
// with no timer pending. A change made by a timer below is therefore drawn on the next frame.
void pumpSandbox() {
  auto& s = st();
  showCountdown();
  drawBanners();
  if (s.timers.empty()) return;
  const double t = now();
  auto& due = s.dueTimers;
  due.clear();
  // Moves the due timers out in the order they were scheduled, not by due time. After an erase the
  // next timer slides into slot i, so i advances only past timers that stay. With due times 1, 5,
  // 2 at t = 3, the first and third fire and the 5 remains.
  for (size_t i = 0; i < s.timers.size();) {
    if (s.timers[i].due <= t) {
      due.push_back(std::move(s.timers[i]));
      s.timers.erase(s.timers.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // A timer may reset the sandbox (tests); stop firing the rest if it did.
  const uint64_t epoch = s.epoch;
  // The loop runs over a local vector because a timer may schedule new ones or reset the whole
  // state. Timers added while firing wait for the next pump.
  std::vector<Timer> firing = std::move(due);
  for (auto& timer : firing) {
    if (st().epoch != epoch) break;
    timer.fire();
  }
  firing.clear();
  st().dueTimers = std::move(firing);  // keep the buffer for the next frame
}
}  // namespace internal
}  // namespace platform::ads
