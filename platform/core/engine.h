// The engine: one frame loop over the loaded scenes, and the owner of everything that lives for
// one run (the world).
//
// WORLD AND OWNERSHIP
//   An Engine owns its scenes and every node in them, its clock, the queue of functions posted
//   to the main thread, its settings (the options of this run), the application services
//   (data and assets folders, opened URLs, quit), and its modules (module.h): the leaves that
//   hold the rest of the run's state (input, audio, prefs, web requests, ads sandbox, UI ...).
//   Nothing of a run lives at namespace scope, so two engines in one process (one after the
//   other, as tests make them) never see each other's state.
//   Process-wide on purpose: the object table (object.h: a handle stays null-safe across
//   engines), the component type registry (written once at start-up, idempotent) and the log
//   sink. The game and the SDK keep their run state in modules of their own too
//   (docs/engine.md, "The game's and the SDK's run state").
//
// CURRENT ENGINE
//   One engine exists at a time (a second one asserts), and it is the current one. Free
//   functions of the leaves (Input::getKey, Time::time, PlayerPrefs::GetInt) act on it and do
//   nothing (or return the default) when there is none.
//
// FRAME ORDER
//   `step(dt)` runs one step in the order written in module.h, which places the modules'
//   calls among the behaviour hooks of node.h. The order is written there once; the modules'
//   order among themselves is their attach order, checked against frame_order.h's table. A step that is
//   drawn ends with the modules' render calls; `step(dt, {.draw = false})` leaves them out, so
//   a window that runs several steps for one displayed frame draws (and reads its events) once,
//   after the last. `lead` is the wall time past that step the frame stands for: it moves the
//   render alpha on, so bodies are drawn between their last two poses where the clock is.
//   Steps run and frames drawn are counted apart (`stepsRun`, `framesDrawn`).
//
// PACING
//   A window is paced by its caller: the runner's real-time accumulator (real_time_steps.h)
//   runs as many steps as the monotonic clock asks, so game time is wall time at any frame
//   rate. A windowed engine stepped one step at a time (tests) still never runs ahead of wall
//   time. A headless one runs as fast as the CPU allows, except while a real-time hold is
//   taken (a web request is outstanding): then `step` waits so that game time does not run
//   ahead of wall time, and a 10-second timeout lasts 10 seconds of play in every mode.
//
// THREADS
//   Main thread only, except `post`, which any thread may call. Modules join their workers in
//   detach.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/drawn_poses.h"
#include "platform/core/frame_timing.h"
#include "platform/core/module.h"
#include "platform/core/object.h"

namespace platform {

class Collider;
class Component;
struct EngineState;

struct EngineConfig {
  std::filesystem::path dataDir;    // empty: the XDG data folder
  std::filesystem::path assetsDir;  // empty: $BUSDUTY_ASSETS_DIR, else the source tree's assets
  bool headless = true;
  // Options of this run for the layers above ("ads.baseUrl" ...); see Engine::setting.
  std::map<std::string, std::string, std::less<>> settings;
};

enum class TriggerPhase { Enter, Stay, Exit };

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* current();

  struct Draw {
    bool draw = true;  // false: no render calls after this step
    double lead = 0;   // unscaled seconds of wall time past this step that the drawing shows
  };
  void step(double unscaledDelta = 1.0 / 60.0) { step(unscaledDelta, Draw{}); }
  void step(double unscaledDelta, Draw draw);
  void stepFrames(int frames, double unscaledDelta = 1.0 / 60.0);
  // Steps 60 Hz frames until `seconds` of unscaled time have passed since this call.
  void stepSeconds(double seconds);

  bool headless() const { return config_.headless; }
  // Steps run (the clock's frame count) and of those, steps that were drawn.
  uint64_t stepsRun() const;
  uint64_t framesDrawn() const { return framesDrawn_; }
  // Rises whenever a node is made, moved under another parent or scene, or taken out of the
  // tree: a module that keeps something computed from the tree's shape (the canvas's layout)
  // knows when to compute it again. Activity changes are told by the live-tree hooks instead.
  uint64_t hierarchyVersion() const;
  // The split of the last frames' time into update, physics and render (frame_timing.h).
  const FrameTiming& frameTiming() const { return timing_; }
  // A setting of this run; empty when unset.
  std::string_view setting(std::string_view key) const;
  void setSetting(std::string key, std::string value);

  // ---- Modules (module.h) ----------------------------------------------------------------
  // Adds and attaches a module; one per type (adding a second returns the first). A module
  // attached after one that must come after it (frame_order.h) is logged as an error naming
  // both, and attached where asked.
  template <class T, class... Args>
  T& addModule(Args&&... args);
  template <class T>
  T* module() const;
  // The attached modules' names, in attach order (the order of their frame calls).
  std::vector<std::string_view> moduleNames() const;
  // The module of type T of the current engine; null when there is none.
  template <class T>
  static T* currentModule() {
    Engine* e = current();
    return e ? e->module<T>() : nullptr;
  }

  // ---- What modules give the core ---------------------------------------------------------
  // A section of the world dump ("prefs": {...}), written after the clock fields, in the order
  // added. Adding a name twice replaces the first.
  using DumpSection = std::function<nlohmann::ordered_json()>;
  void addDumpSection(std::string name, DumpSection write);
  const std::vector<std::pair<std::string, DumpSection>>& dumpSections() const { return dumpSections_; }
  // A check run on every component of a scene that was built, before it is activated; a
  // non-empty answer fails the load. The answer starts with the field it is about
  // ("onClick: ..."); the error reads `file: node "/path": Type.answer`.
  using LoadCheck = std::function<std::string(const Component&)>;
  void addLoadCheck(LoadCheck check) { loadChecks_.push_back(std::move(check)); }
  const std::vector<LoadCheck>& loadChecks() const { return loadChecks_; }

  // Queues a trigger report during a fixed step (physics calls it with the handles it keeps for
  // each touching pair). After the modules' fixed step the engine calls onTrigger<phase>(other)
  // on the live behaviours of both nodes; a report where either side is gone is dropped.
  void reportTrigger(TriggerPhase phase, Ref<Collider> trigger, Ref<Collider> other);

  // Where the nodes that a module moves are drawn this frame (drawn_poses.h): physics writes,
  // the renderer reads.
  DrawnPoses& drawnPoses() { return drawnPoses_; }

  // Runs `fn` on the main thread at the start of a later frame (never the one that posted it).
  // Any thread. A function that throws is logged and dropped.
  void post(std::function<void()> fn);

  // Calls onApplicationQuit on every live behaviour (the runner calls it once at exit).
  void applicationQuit();
  void applicationPause(bool paused);

 private:
  friend struct Lifecycle;
  // Calls `hook` on every module (module.h: the live tree).
  void tellModules(void (Module::*hook)(Component&), Component& component) {
    for (auto& entry : modules_) (entry.second.get()->*hook)(component);
  }
  void tellScenesChanged() {
    for (auto& entry : modules_) entry.second->scenesChanged();
  }
  void pace();
  Module& attachModule(const void* key, std::unique_ptr<Module> module);
  Module* findModule(const void* key) const;

  EngineConfig config_;
  std::unique_ptr<EngineState> state_;
  std::vector<std::pair<const void*, std::unique_ptr<Module>>> modules_;
  std::vector<std::pair<std::string, DumpSection>> dumpSections_;
  std::vector<LoadCheck> loadChecks_;
  DrawnPoses drawnPoses_;
  FrameTiming timing_;
  FrameSplit pendingSplit_;  // the undrawn steps' time, added to the next drawn frame's sample
  uint64_t framesDrawn_ = 0;
  std::chrono::steady_clock::time_point lastFrameStart_{};
  bool paced_ = false;
  std::chrono::steady_clock::time_point paceWall_;
  double paceGame_ = 0;
};

template <class T, class... Args>
T& Engine::addModule(Args&&... args) {
  if (Module* m = findModule(&ModuleKey<T>::key)) return static_cast<T&>(*m);
  return static_cast<T&>(attachModule(&ModuleKey<T>::key, std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* Engine::module() const {
  return static_cast<T*>(findModule(&ModuleKey<T>::key));
}

}  // namespace platform
