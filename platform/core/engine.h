// The engine: one frame loop over the loaded scenes.
//
// One Engine exists at a time; constructing it makes it current, destroying it unloads every
// scene (running onDisable and onDestroy) and closes the prefs store. Tests create one per
// test. `step(dt)` runs one frame in the order written in node.h:
//
//   frame services (web pump, posted callbacks) -> clock -> start -> fixed steps -> update ->
//   routines -> late update -> GUI -> render -> deferred destroys -> requested scene load
//
// Pacing: a windowed engine never runs ahead of wall time. A headless one runs as fast as the
// CPU allows, except while a real-time hold is taken (a web request is outstanding): then
// `step` waits so that game time does not run ahead of wall time, and a 10-second timeout
// lasts 10 seconds of play in every mode.
//
// Static state of game classes (static instances, events) lives for the process; a Ref held
// there resolves to null once its object is gone, including across engines.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace platform {

class Prefs;

struct EngineConfig {
  std::filesystem::path dataDir;    // empty: the XDG data folder
  std::filesystem::path assetsDir;  // empty: the source tree's assets
  bool headless = true;
  bool persistentPrefs = true;      // false: an in-memory prefs store (benchmarks)
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* current();

  void step(double unscaledDelta = 1.0 / 60.0);
  void stepFrames(int frames, double unscaledDelta = 1.0 / 60.0);
  // Steps 60 Hz frames until `seconds` of unscaled time have passed since this call.
  void stepSeconds(double seconds);

  Prefs& prefs();
  bool headless() const { return config_.headless; }

  // Calls onApplicationQuit on every live behaviour (the runner calls it once at exit).
  void applicationQuit();
  void applicationPause(bool paused);

  // Optional layers plug in here: physics steps after each fixed update, rendering and the
  // GUI backend once per frame.
  std::function<void()> physicsStep;
  std::function<void()> beginGUI;
  std::function<void()> endGUI;
  std::function<void()> render;

 private:
  void pace();

  EngineConfig config_;
  std::unique_ptr<Prefs> prefs_;
  bool paced_ = false;
  std::chrono::steady_clock::time_point paceWall_;
  double paceGame_ = 0;
};

}  // namespace platform
