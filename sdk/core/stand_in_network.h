// StandInNetwork: an engine-free stand-in for an ad network's client package ("AdMob" or
// "UnityAds"), for hosts that have no real network yet (a desktop build, the example host, a
// test). The engine's game keeps its own sandbox (platform/ads) with the same behaviour; this one
// lives in the core so that a game on another engine can run the SDK without either.
//
// It behaves as the engine's sandbox does by default: initialise with an app id; a load of a
// full-screen ad becomes ready after `latencySeconds` of host time (monotonicSeconds); a shown
// ad is drawn by the host (showStandIn) and closes by itself after `autoCloseSeconds`
// (hideStandIn), a rewarded one as watched to the end; nothing is ready again until the next
// load. Lines are written "AdsSandbox: AdMob interstitial "unit": loaded" through Host::log.
// Main thread only; `tick()` from the Session's tick.
#pragma once

#include <functional>
#include <string>

#include "sdk/core/host.h"

namespace orin {

struct StandInSettings {
  double latencySeconds = 0.5;
  double autoCloseSeconds = 1;
};

class StandInNetwork {
 public:
  // `name`: "AdMob" or "UnityAds", as the lines and the host's drawing show it.
  StandInNetwork(Host& host, std::string name, StandInSettings settings = {});

  // False (and one error line) for an empty id; a second call is ignored.
  bool initialize(const std::string& appId);
  bool initialized() const { return initialized_; }
  // kind: Interstitial or Rewarded. Refused (an error line) before initialize or without a unit.
  void load(StandInKind kind, const std::string& unit);
  bool isReady(StandInKind kind) const;
  // Shows a ready ad; `closed(completed)` runs when it closes (completed: watched to the end).
  // False when none is ready or another is on screen.
  bool show(StandInKind kind, std::function<void(bool completed)> closed);
  bool showing() const { return onScreen_ != nullptr; }
  void tick();

 private:
  struct Slot {
    StandInKind kind;
    std::string unit;
    bool loading = false, ready = false;
    double readyAt = 0;
  };
  Slot& slot(StandInKind kind) { return kind == StandInKind::Rewarded ? rewarded_ : interstitial_; }
  const Slot& slot(StandInKind kind) const { return kind == StandInKind::Rewarded ? rewarded_ : interstitial_; }
  std::string nameOf(const Slot& s) const;
  void info(const std::string& text) { host_.log(LogLevel::Info, "AdsSandbox: " + text); }

  Host& host_;
  std::string name_;
  StandInSettings settings_;
  bool initialized_ = false;
  Slot interstitial_{StandInKind::Interstitial, {}}, rewarded_{StandInKind::Rewarded, {}};
  Slot* onScreen_ = nullptr;
  double closeAt_ = 0;
  std::function<void(bool)> closed_;
};

}  // namespace orin
