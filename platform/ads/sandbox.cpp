// The ads sandbox behind admob.h and unityads.h. One state per run, held by the engine's
// AdsSandboxModule; main thread only.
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
#include "platform/ads/sandbox.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "platform/ads/admob.h"
#include "platform/ads/unityads.h"
#include "platform/audio/listener.h"
#include "platform/core/application.h"
#include "platform/core/frame_services.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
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

namespace {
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

}  // namespace
}  // namespace platform::ads

namespace platform::ads {

struct AdsSandboxModule::State {
  SandboxSettings settings;
  std::mt19937_64 rng{1};
  std::function<double()> clock;
  uint64_t epoch = 1;
  uint64_t nextToken = 0;
  std::vector<Timer> timers;
  std::vector<Timer> dueTimers;  // reused by the pump so an idle frame allocates nothing
  std::optional<OnScreen> onScreen;
  Ref<Node> onScreenNode;  // "/Overlay/Ad" while onScreen is set

  bool admobInitialized = false;
  std::vector<std::weak_ptr<BannerState>> banners;
  std::vector<std::weak_ptr<FullScreenState>> fullScreenAds;  // so a reset can retire them

  bool unityInitialized = false;
  bool unityTestMode = false;
  std::vector<std::pair<uint64_t, unityads::Listener>> listeners;
  uint64_t lastListenerId = 0;
  std::map<std::string, UnityPlacement, std::less<>> placements;
  unityads::BannerPosition unityBannerPosition = unityads::BannerPosition::BottomCenter;
  std::string unityBannerPlacement;
  bool unityBannerVisible = false;
};

AdsSandboxModule::AdsSandboxModule() : state_(std::make_unique<State>()) {}
AdsSandboxModule::~AdsSandboxModule() = default;
void AdsSandboxModule::attach(Engine&) { registerType<SandboxAdScreen>(); }
void AdsSandboxModule::frame(double) { internal::pumpSandbox(); }
void AdsSandboxModule::detach(Engine&) { internal::resetSandbox(); }

namespace {
using State = AdsSandboxModule::State;

// The sandbox of the current engine. Using an ad network with no engine running is a
// programmer error: every ad call happens inside a run.
State& st() {
  auto* sandbox = Engine::currentModule<AdsSandboxModule>();
  assert(sandbox && "the ads sandbox needs an engine with the AdsSandboxModule (platform/runtime)");
  return sandbox->state();
}

double now() {
  if (st().clock) return st().clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void info(const std::string& text) { log::info("AdsSandbox: " + text); }
void error(const std::string& text) { log::error("AdsSandbox: " + text); }
std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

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

bool drawLoadFailure() {
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  return dist(st().rng) < st().settings.failRate;
}

double effectiveAutoClose() {
  const auto& setting = st().settings.autoCloseSeconds;
  if (!setting) return Application::isHeadless() ? 1.0 : -1.0;
  return *setting;
}

// The on-screen ad as a full-screen node on the overlay canvas, above every scene: the window
// draws it, the pointer phase stops presses at it, the dump lists it, and its Close control
// closes it as a person who watched it to the end would (closeShownAd).
Ref<Node> makeAdNode(const ShownAd& shown, uint64_t token, Ref<Text>* countdownText) {
  auto* ui = Engine::currentModule<UiModule>();
  Node* overlay = ui ? ui->overlay() : nullptr;
  if (!overlay) return {};
  Node* ad = Node::create("Ad", overlay);
  addRectTransform(ad, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  ad->addComponent<Image>()->color = {0, 0, 0, 1};
  auto* about = ad->addComponent<SandboxAdScreen>();
  about->network = std::string(networkName(shown.network));
  about->kind = std::string(kindName(shown.kind));
  about->unit = shown.unit;
  Node* title = Node::create("Title", ad);
  addRectTransform(title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1600, 200});
  auto* text = title->addComponent<Text>();
  text->text = "Test ad: " + about->network + " " + about->kind + "\n" + shown.unit;
  text->fontSize = 48;
  if (effectiveAutoClose() >= 0) {
    // An ad that closes by itself says when, as the real networks' test ads do.
    Node* countdown = Node::create("Countdown", ad);
    addRectTransform(countdown, {0.5f, 1}, {0.5f, 1}, {0, -70}, {800, 80});
    Text* text = countdown->addComponent<Text>();
    text->fontSize = 36;
    *countdownText = text;
  }
  Node* close = Node::create("Close", ad);
  addRectTransform(close, {1, 1}, {1, 1}, {-40, -40}, {96, 96}, {1, 1});
  close->addComponent<Image>()->color = {0.2f, 0.2f, 0.2f, 1};
  // The only button a keyboard or pad can reach while the ad shows; Esc and B close it too.
  Button* closeButton = close->addComponent<Button>();
  closeButton->back = true;
  closeButton->addListener([token] {
    if (st().onScreen && st().onScreen->token == token) closeShownAd();
  });
  Node* label = Node::create("Label", close);
  addRectTransform(label, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  label->addComponent<Text>()->text = "X";
  return ad;
}

void showCountdown() {
  auto& screen = st().onScreen;
  Text* text = screen ? screen->countdown.get() : nullptr;
  if (!text) return;
  const int left = std::max(0, static_cast<int>(std::ceil(screen->closesAt - now())));
  if (left == screen->shownSeconds) return;  // a new text only when the number changes
  screen->shownSeconds = left;
  text->text = "Closes in " + std::to_string(left) + " s";
}

void clearScreen() {
  st().onScreen.reset();
  destroy(st().onScreenNode.get());
  st().onScreenNode.reset();
  AudioListener::setPause(false);
}

void putOnScreen(ShownAd shown, bool rewardedKind, std::shared_ptr<void> keepAlive,
                 std::function<void(AdOutcome)> finish) {
  const uint64_t token = ++st().nextToken;
  info(std::string(networkName(shown.network)) + " " + std::string(kindName(shown.kind)) + " " +
       inQuotes(shown.unit) + " on screen; audio paused");
  Ref<Text> countdown;
  st().onScreenNode = makeAdNode(shown, token, &countdown);
  st().onScreen = OnScreen{std::move(shown), token, rewardedKind, std::move(finish), std::move(keepAlive)};
  AudioListener::setPause(true);
  const double autoClose = effectiveAutoClose();
  if (autoClose >= 0) {
    st().onScreen->closesAt = now() + autoClose;
    st().onScreen->countdown = countdown;
    showCountdown();
    schedule(autoClose, [token] {
      auto& screen = st().onScreen;
      if (!screen || screen->token != token) return;
      AdOutcome outcome = screen->rewardedKind ? st().settings.rewardedOutcome : AdOutcome::Completed;
      info("auto-close after " + std::to_string(effectiveAutoClose()) + " s");
      finishShownAd(outcome);
    });
  }
}

// Takes an AdMob ad off screen without any event (its destroy()).
void dropFromScreen(const void* ad) {
  auto& screen = st().onScreen;
  if (screen && screen->keepAlive.get() == ad) clearScreen();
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

// ---- Settings text ----------------------------------------------------------------------

constexpr std::string_view kKnownKeys =
    "latencySeconds, failRate, seed, autoCloseSeconds, rewardedOutcome, rewardAmount, rewardType, "
    "unityDefaultPlacement";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<double> parseNumber(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<unsigned long long> parseUnsigned(std::string_view s) {
  unsigned long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Applies one key=value to `s`; returns an error message on failure.
std::optional<std::string> applyOne(std::string_view key, std::string_view value, SandboxSettings& s) {
  auto bad = [&](std::string_view expected) {
    return "bad value " + inQuotes(value) + " for " + std::string(key) + ": expected " + std::string(expected);
  };
  if (key == "latencySeconds") {
    auto v = parseNumber(value);
    if (!v || *v < 0) return bad("seconds >= 0");
    s.latencySeconds = *v;
  } else if (key == "failRate") {
    auto v = parseNumber(value);
    if (!v || *v < 0 || *v > 1) return bad("a rate from 0 to 1");
    s.failRate = *v;
  } else if (key == "seed") {
    auto v = parseUnsigned(value);
    if (!v) return bad("an unsigned integer");
    s.seed = *v;
  } else if (key == "autoCloseSeconds") {
    if (value == "auto") {
      s.autoCloseSeconds.reset();
    } else if (value == "never") {
      s.autoCloseSeconds = -1.0;
    } else {
      auto v = parseNumber(value);
      if (!v || *v < 0) return bad("seconds >= 0, never or auto");
      s.autoCloseSeconds = *v;
    }
  } else if (key == "rewardedOutcome") {
    if (value == "completed") s.rewardedOutcome = AdOutcome::Completed;
    else if (value == "skipped") s.rewardedOutcome = AdOutcome::Skipped;
    else if (value == "failed") s.rewardedOutcome = AdOutcome::Failed;
    else return bad("completed, skipped or failed");
  } else if (key == "rewardAmount") {
    auto v = parseNumber(value);
    if (!v) return bad("a number");
    s.rewardAmount = *v;
  } else if (key == "rewardType") {
    s.rewardType = std::string(value);
  } else if (key == "unityDefaultPlacement") {
    if (value.empty()) return bad("a placement id");
    s.unityDefaultPlacement = std::string(value);
  } else {
    return "unknown key " + inQuotes(key) + "; known keys: " + std::string(kKnownKeys);
  }
  return std::nullopt;
}

}  // namespace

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

void setSandboxSettings(const SandboxSettings& settings) {
  st().settings = settings;
  st().rng.seed(settings.seed);
}

std::optional<std::string> parseSandboxSettings(std::string_view text, SandboxSettings& settings) {
  SandboxSettings next = settings;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view item = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      return "item " + inQuotes(item) + " is not key=value; known keys: " + std::string(kKnownKeys);
    if (auto err = applyOne(trim(item.substr(0, eq)), trim(item.substr(eq + 1)), next)) return err;
  }
  settings = std::move(next);
  return std::nullopt;
}

bool applySandboxSettings(std::string_view text) {
  SandboxSettings next = st().settings;
  if (auto err = parseSandboxSettings(text, next)) {
    error("--ads-sandbox: " + *err + "; the sandbox keeps its current settings");
    return false;
  }
  setSandboxSettings(next);
  info("settings applied: " + std::string(text));
  return true;
}

// ---- Inspection -------------------------------------------------------------------------

std::optional<ShownAd> shownAd() {
  if (!st().onScreen) return std::nullopt;
  return st().onScreen->info;
}

std::vector<VisibleBanner> visibleBanners() {
  std::vector<VisibleBanner> out;
  std::erase_if(st().banners, [](const auto& w) { return w.expired(); });
  for (const auto& weak : st().banners) {
    auto b = weak.lock();
    if (!b || b->destroyed || !b->loaded || b->hidden) continue;
    out.push_back({AdNetwork::AdMob, b->unit, b->size.width, b->size.height, b->size.fullWidth, toScreen(b->position)});
  }
  if (st().unityBannerVisible)
    out.push_back({AdNetwork::UnityAds, st().unityBannerPlacement, 320, 50, false, toScreen(st().unityBannerPosition)});
  return out;
}

bool closeShownAd() { return finishShownAd(AdOutcome::Completed); }

bool finishShownAd(AdOutcome outcome) {
  if (!st().onScreen) {
    info("finishShownAd(" + std::string(outcomeName(outcome)) + "): no full-screen ad is on screen");
    return false;
  }
  OnScreen screen = std::move(*st().onScreen);
  clearScreen();
  info(std::string(networkName(screen.info.network)) + " " + std::string(kindName(screen.info.kind)) + " " +
       inQuotes(screen.info.unit) + " closed (" + std::string(outcomeName(outcome)) + "); audio resumed");
  if (screen.finish) screen.finish(outcome);
  return true;
}

void setSandboxClock(std::function<double()> nowSeconds) { st().clock = std::move(nowSeconds); }

namespace internal {
void resetSandbox() {
  if (!Engine::currentModule<AdsSandboxModule>()) return;  // no run: nothing to reset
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
  st() = State{};
  st().epoch = epoch;
  AudioListener::setPause(false);
}

void pumpSandbox() {
  auto& s = st();
  showCountdown();
  if (s.timers.empty()) return;
  const double t = now();
  auto& due = s.dueTimers;
  due.clear();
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
  std::vector<Timer> firing = std::move(due);
  for (auto& timer : firing) {
    if (st().epoch != epoch) break;
    timer.fire();
  }
  firing.clear();
  st().dueTimers = std::move(firing);  // keep the buffer for the next frame
}
}  // namespace internal

// =========================================================================================
// AdMob-style package
// =========================================================================================
namespace admob {

const AdSize AdSize::Banner{320, 50, false};
const AdSize AdSize::MediumRectangle{300, 250, false};
const AdSize AdSize::IABBanner{468, 60, false};
const AdSize AdSize::Leaderboard{728, 90, false};
const AdSize AdSize::SmartBanner{0, 50, true};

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
const std::string kEmpty;

std::string label(const FullScreenState& s) {
  return std::string("AdMob ") + std::string(kindName(s.kind)) + " " + inQuotes(s.unit);
}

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
  const bool fail = drawLoadFailure();
  std::weak_ptr<FullScreenState> weak = ad;
  schedule(st().settings.latencySeconds, [weak, fail] {
    auto s = weak.lock();
    if (!s || s->destroyed) return;
    if (fail) {
      info(label(*s) + ": failed to load (no fill)");
      postWeak(s, [](FullScreenState& a) { a.failedToLoadEvent.raise(AdErrorArgs{"No fill"}); });
    } else {
      s->loaded = true;
      info(label(*s) + ": loaded");
      postWeak(s, [](FullScreenState& a) { a.loadedEvent.raise(AdLoadedArgs{a.unit}); });
    }
  });
}

void destroyFullScreen(const std::shared_ptr<FullScreenState>& ad) {
  if (!ad || ad->destroyed) return;
  info(label(*ad) + ": destroy");
  ad->destroyed = true;
  ad->loaded = false;
  ad->clearHandlers();
  dropFromScreen(ad.get());
}

std::shared_ptr<FullScreenState> makeFullScreen(AdKind kind, std::string_view unitId) {
  auto s = std::make_shared<FullScreenState>();
  s->kind = kind;
  s->unit = std::string(unitId);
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
  st().banners.push_back(state_);
  info("AdMob banner " + inQuotes(unitId) + ": create " + sizeText(size) + " at " +
       std::string(positionName(toScreen(position))));
}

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
  schedule(st().settings.latencySeconds, [weak, fail, name] {
    auto b = weak.lock();
    if (!b || b->destroyed) return;
    if (fail) {
      info(name + ": failed to load (no fill)");
      return;
    }
    b->loaded = true;
    info(name + (b->hidden ? ": loaded (hidden)" : ": loaded, on screen"));
  });
}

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
  auto ad = state_;
  putOnScreen({AdNetwork::AdMob, AdKind::Interstitial, ad->unit}, false, ad, [ad](AdOutcome) {
    postStrong(ad, [](FullScreenState& s) { s.closedEvent.raise(); });
  });
  postStrong(ad, [](FullScreenState& s) { s.openingEvent.raise(); });
}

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

void RewardedAd::show() {
  if (!state_) return;
  if (state_->destroyed) {
    error(label(*state_) + ": show on a destroyed ad ignored");
    return;
  }
  info(label(*state_) + ": show");
  auto ad = state_;
  auto failToShow = [&](const std::string& message) {
    info(label(*ad) + ": failed to show: " + message);
    postStrong(ad, [message](FullScreenState& s) { s.failedToShowEvent.raise(AdErrorArgs{message}); });
  };
  if (!ad->loaded) return failToShow("The ad is not loaded");
  if (st().onScreen) return failToShow("Another full-screen ad is on screen");
  ad->loaded = false;
  if (st().settings.rewardedOutcome == AdOutcome::Failed) return failToShow("The ad failed to play (sandbox rewardedOutcome=failed)");
  putOnScreen({AdNetwork::AdMob, AdKind::Rewarded, ad->unit}, true, ad, [ad](AdOutcome outcome) {
    switch (outcome) {
      case AdOutcome::Completed: {
        Reward reward{st().settings.rewardAmount, st().settings.rewardType};
        postStrong(ad, [reward](FullScreenState& s) { s.earnedRewardEvent.raise(reward); });
        postStrong(ad, [](FullScreenState& s) { s.closedEvent.raise(); });
        break;
      }
      case AdOutcome::Skipped:
        postStrong(ad, [](FullScreenState& s) { s.closedEvent.raise(); });
        break;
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

// =========================================================================================
// Unity-Ads-style package
// =========================================================================================
namespace unityads {

std::string_view showResultName(ShowResult result) {
  switch (result) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "Unknown";
}

namespace {
// Delivers to the listeners registered when the callback runs, not when it was posted.
template <class F>
void postToListeners(F f) {
  post([f] {
    auto snapshot = st().listeners;
    for (auto& [id, listener] : snapshot) f(listener);
  });
}

void postLoadFailure(const std::string& placementId, const std::string& message) {
  postToListeners([placementId, message](const Listener& l) {
    if (l.onDidError) l.onDidError(message);
    if (l.onDidFailToLoad) l.onDidFailToLoad(placementId, message);
  });
}

void postFinish(const std::string& placement, ShowResult result) {
  postToListeners([placement, result](const Listener& l) {
    if (l.onDidFinish) l.onDidFinish(placement, result);
  });
}

ShowResult toResult(AdOutcome outcome) {
  switch (outcome) {
    case AdOutcome::Completed: return ShowResult::Finished;
    case AdOutcome::Skipped: return ShowResult::Skipped;
    case AdOutcome::Failed: return ShowResult::Failed;
  }
  return ShowResult::Failed;
}

bool requireInitialized(std::string_view call) {
  if (st().unityInitialized) return true;
  error("UnityAds " + std::string(call) + " refused: call unityads::initialize(gameId, testMode) first");
  return false;
}
}  // namespace

void initialize(std::string_view gameId, bool testMode) {
  if (st().unityInitialized) {
    info("UnityAds initialize(" + inQuotes(gameId) + ") ignored: already initialised");
    return;
  }
  if (gameId.empty()) {
    error("UnityAds initialize(\"\") refused: pass the game id");
    return;
  }
  st().unityInitialized = true;
  st().unityTestMode = testMode;
  info("UnityAds initialize(" + inQuotes(gameId) + ", testMode=" + (testMode ? "true" : "false") + ")");
}

bool isInitialized() { return st().unityInitialized; }
bool isTestMode() { return st().unityTestMode; }

uint64_t addListener(Listener listener) {
  st().listeners.emplace_back(++st().lastListenerId, std::move(listener));
  info("UnityAds addListener -> " + std::to_string(st().lastListenerId));
  return st().lastListenerId;
}

void removeListener(uint64_t id) {
  std::erase_if(st().listeners, [id](const auto& l) { return l.first == id; });
  info("UnityAds removeListener(" + std::to_string(id) + ")");
}

void load(std::string_view placementId) {
  info("UnityAds load(" + inQuotes(placementId) + ")");
  if (!requireInitialized("load(" + inQuotes(placementId) + ")")) {
    postLoadFailure(std::string(placementId),
                    "Unity Ads is not initialised; placement " + std::string(placementId) + " was not loaded");
    return;
  }
  st().placements.try_emplace(std::string(placementId));
  const bool fail = drawLoadFailure();
  std::string id(placementId);
  schedule(st().settings.latencySeconds, [id, fail] {
    auto it = st().placements.find(id);
    if (it == st().placements.end()) return;
    if (fail) {
      info("UnityAds placement " + inQuotes(id) + ": failed to load (no fill)");
      postLoadFailure(id, "Placement " + id + " failed to load: no fill");
      return;
    }
    it->second.ready = true;
    info("UnityAds placement " + inQuotes(id) + ": ready");
    postToListeners([id](const Listener& l) {
      if (l.onReady) l.onReady(id);
    });
  });
}

bool isReady() { return isReady(st().settings.unityDefaultPlacement); }

bool isReady(std::string_view placementId) {
  if (!st().unityInitialized) return false;
  auto it = st().placements.find(placementId);
  return it != st().placements.end() && it->second.ready;
}

void show() { show(st().settings.unityDefaultPlacement); }

void show(std::string_view placementId) {
  std::string id(placementId);
  info("UnityAds show(" + inQuotes(id) + ")");
  if (!requireInitialized("show(" + inQuotes(id) + ")")) {
    postFinish(id, ShowResult::Failed);
    return;
  }
  auto it = st().placements.find(id);
  if (it == st().placements.end() || !it->second.ready) {
    info("UnityAds placement " + inQuotes(id) + ": not ready; finished as Failed");
    postFinish(id, ShowResult::Failed);
    return;
  }
  if (st().onScreen) {
    error("UnityAds show(" + inQuotes(id) + ") refused: another full-screen ad is on screen");
    postFinish(id, ShowResult::Failed);
    return;
  }
  it->second.ready = false;  // one load serves one show
  if (st().settings.rewardedOutcome == AdOutcome::Failed) {
    info("UnityAds placement " + inQuotes(id) + ": failed to play (sandbox rewardedOutcome=failed)");
    postFinish(id, ShowResult::Failed);
    return;
  }
  putOnScreen({AdNetwork::UnityAds, AdKind::UnityPlacement, id}, true, nullptr,
              [id](AdOutcome outcome) { postFinish(id, toResult(outcome)); });
  postToListeners([id](const Listener& l) {
    if (l.onDidStart) l.onDidStart(id);
  });
}

namespace banner {
void setPosition(BannerPosition position) {
  st().unityBannerPosition = position;
  info("UnityAds banner setPosition(" + std::string(positionName(toScreen(position))) + ")");
}

void show(std::string_view placementId) {
  info("UnityAds banner show(" + inQuotes(placementId) + ")");
  if (!requireInitialized("banner show")) return;
  if (!isReady(placementId)) {
    info("UnityAds banner placement " + inQuotes(placementId) + " is not ready; nothing shown");
    return;
  }
  st().unityBannerPlacement = std::string(placementId);
  st().unityBannerVisible = true;
}

void hide(bool destroy) {
  info(std::string("UnityAds banner hide(destroy=") + (destroy ? "true" : "false") + ")");
  st().unityBannerVisible = false;
  if (destroy) st().unityBannerPlacement.clear();
}

bool isVisible() { return st().unityBannerVisible; }
}  // namespace banner

}  // namespace unityads
}  // namespace platform::ads
