// Ads sandbox: the desktop stand-in behind the two ad-network client packages (admob.h,
// unityads.h). No network is reached; ads "load" after a configurable latency or fail at a
// configurable rate, and a shown full-screen ad stays "on screen" until it is closed by a
// person (its Close control on the overlay canvas), by a test (closeShownAd / finishShownAd) or by the
// auto-close setting that headless runs use.
//
// What this header offers:
// - SandboxSettings: the process-wide knobs, settable from the "key=value,key=value" text that
//   the app's --ads-sandbox option passes (applySandboxSettings).
// - Inspection for the window, the dump and tests: which full-screen ad is on screen, which
//   banners are visible, and the two ways of driving an on-screen ad like a person would.
// - A replaceable clock, so tests decide when latencies and auto-close delays have passed.
//
// Ownership: the sandbox's state (settings, clock, ads, listeners) belongs to the engine's
// AdsSandboxModule; the calls below act on the current engine's, which must exist. When the
// engine goes away every ad object left becomes inert and pending callbacks are dropped.
//
// Timing and threads: everything is main-thread only. Due loads and auto-closes are found at
// the start of each frame by the module; every callback to a caller is posted with
// platform::postToMainThread, so it arrives in a later frame and never inside the call that
// caused it. While a full-screen ad is on screen the global audio pause is on; it is turned
// off when the ad leaves the screen.
//
// Settings keys (case-sensitive; unknown keys or bad values reject the whole text with one
// error and change nothing):
//   latencySeconds=S          real seconds a load takes (>= 0, default 0.5)
//   failRate=R                chance a load fails, 0..1 (default 0), drawn from a PRNG
//   seed=N                    seed of that PRNG (unsigned integer, default 1); reseeds it
//   autoCloseSeconds=S|never|auto
//                             seconds a full-screen ad stays before the sandbox closes it;
//                             "auto" (default): 1 s in headless runs, never in a window
//   rewardedOutcome=completed|skipped|failed
//                             how a rewarded ad (AdMob rewarded, any Unity placement) ends when
//                             the sandbox closes it; "failed" makes the show itself fail
//   rewardAmount=X            amount of an earned AdMob reward (default 10)
//   rewardType=TEXT           type of an earned AdMob reward (default "coins")
//   unityDefaultPlacement=ID  placement shown by unityads::show() (default "video")
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace platform::ads {

class AdsSandboxModule final : public Module {
 public:
  AdsSandboxModule();
  ~AdsSandboxModule() override;
  const char* name() const override { return "ads"; }
  void attach(Engine&) override;              // registers SandboxAdScreen
  void frame(double unscaledDelta) override;  // due loads and auto-closes
  void detach(Engine&) override;              // retires every ad object, drops callbacks

  struct State;  // sandbox.cpp
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

enum class AdOutcome { Completed, Skipped, Failed };
std::string_view outcomeName(AdOutcome outcome);  // "completed", "skipped", "failed"

struct SandboxSettings {
  double latencySeconds = 0.5;
  double failRate = 0.0;
  unsigned long long seed = 1;
  // Empty: 1 s in headless runs and never in a window. Negative: never.
  std::optional<double> autoCloseSeconds;
  AdOutcome rewardedOutcome = AdOutcome::Completed;
  double rewardAmount = 10.0;
  std::string rewardType = "coins";
  std::string unityDefaultPlacement = "video";
  // Draw the visible banners (visibleBanners) on the overlay canvas, as a grey box with the
  // test ad's name where the ad would be. Empty: in a window, not in headless runs (whose dumps
  // and presses stay as they were).
  std::optional<bool> drawBanners;
};

// The current settings (defaults until changed).
const SandboxSettings& sandboxSettings();
// Replaces the settings and reseeds the failure PRNG with `settings.seed`.
void setSandboxSettings(const SandboxSettings& settings);

// Parses "key=value,key=value" over `settings` (keys above; spaces around items are ignored,
// empty text is valid). Returns an error message naming the bad key or value and leaves
// `settings` unchanged, or nullopt on success.
std::optional<std::string> parseSandboxSettings(std::string_view text, SandboxSettings& settings);
// Parses over the current settings and applies them. On a bad text logs one error and keeps the
// current settings. Returns whether the text was applied.
bool applySandboxSettings(std::string_view text);

// ---- Inspection -------------------------------------------------------------------------

enum class AdNetwork { AdMob, UnityAds };
enum class AdKind { Interstitial, Rewarded, UnityPlacement };
enum class ScreenPosition { TopLeft, Top, TopRight, Center, BottomLeft, Bottom, BottomRight };
std::string_view networkName(AdNetwork network);     // "AdMob", "UnityAds"
std::string_view kindName(AdKind kind);              // "interstitial", "rewarded", "placement"
std::string_view positionName(ScreenPosition pos);   // "TopLeft", "Top", ...

struct ShownAd {
  AdNetwork network;
  AdKind kind;
  std::string unit;  // AdMob unit identifier or Unity placement
};
// The full-screen ad on screen, if any (at most one at a time). While it is, it is also a node,
// "/Overlay/Ad" on the UI module's overlay canvas (platform/ui/canvas.h): a full-screen Image
// that stops presses to everything below, a SandboxAdScreen naming it, a Title label, a
// "Close" button that closes it as closeShownAd() does and, when it closes by itself
// (autoCloseSeconds), a "Countdown" label: "Closes in N s".
std::optional<ShownAd> shownAd();

// What the ad node shows of the on-screen ad, for the dump.
class SandboxAdScreen final : public Component {
  BD_TYPE(SandboxAdScreen)
 public:
  std::string network;  // networkName
  std::string kind;     // kindName
  std::string unit;
  void fields(FieldVisitor& v) override {
    v("network", network);
    v("kind", kind);
    v("unit", unit);
  }
};

struct VisibleBanner {
  AdNetwork network;
  std::string unit;    // AdMob unit identifier or Unity placement
  int width;           // dp; 0 with fullWidth = the screen's width
  int height;
  bool fullWidth;
  ScreenPosition position;
};
// Banners currently on screen, AdMob views in creation order, then the Unity banner.
std::vector<VisibleBanner> visibleBanners();

// Closes the on-screen full-screen ad as a person who watched it to the end would
// (same as finishShownAd(Completed)). Returns false when none is on screen.
bool closeShownAd();
// Ends the on-screen ad with the given outcome: Completed = watched to the end (a rewarded ad
// earns its reward), Skipped = closed early, Failed = the ad broke while playing.
bool finishShownAd(AdOutcome outcome);

// ---- Clock ------------------------------------------------------------------------------

// Seconds on a monotonic clock. Null restores the default (std::chrono::steady_clock).
void setSandboxClock(std::function<double()> nowSeconds);

namespace internal {
// Forgets every listener, pending load and on-screen ad (pending callbacks are dropped), makes
// every existing ad object inert (as if destroyed), restores default settings and clock and
// turns the audio pause off. For tests and engine reset.
void resetSandbox();
// Runs the due loads and auto-closes now; the module calls it at the start of each frame.
void pumpSandbox();
}  // namespace internal

}  // namespace platform::ads
