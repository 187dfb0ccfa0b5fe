// Engine internals shared by the core's .cpp files. Not for use outside platform/core.
#pragma once

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace platform {

struct RoutineSlot {
  RoutineId id = 0;
  Routine::Handle handle;
  Handle owner;
  bool running = false;        // being resumed right now
  bool stopRequested = false;  // stopped while running: finished once its resume returns
  bool stopped = false;        // finished; the slot is dropped at the end of the phase
};

struct Clock {
  double time = 0, unscaledTime = 0, deltaTime = 0, unscaledDeltaTime = 0, smoothDeltaTime = 0;
  double timeScale = 1, fixedTime = 0, fixedAccumulator = 0;
  static constexpr double fixedDeltaTime = 0.02;
  uint64_t frameCount = 0;
};

// Application services of one run (application.h).
struct AppState {
  std::filesystem::path dataDir;
  bool dataDirMade = false;  // dataDir resolved and the folder created
  bool dataDirGiven = false;  // named by the run (EngineConfig::dataDir), not the XDG default
  std::filesystem::path assetsDir;
  bool quit = false;
  std::vector<std::string> openedURLs;
};

// Functions posted to the main thread (frame_services.h). Any thread may post.
struct MainThreadQueue {
  struct Posted {
    uint64_t frame;
    std::function<void()> fn;
  };
  std::mutex mutex;
  std::vector<Posted> posted;
  std::vector<Posted> running;  // reused buffer: no allocation per frame once warm
  std::atomic<int> holds{0};
  std::atomic<uint64_t> frame{0};
};

struct TriggerReport {
  TriggerPhase phase;
  Handle trigger, other;  // colliders; a report whose either side died is dropped
};

struct EngineState {
  Clock clock;
  AppState app;
  MainThreadQueue mainThread;
  std::vector<TriggerReport> triggerReports;  // queued during a fixed step, reused
  std::string lastLoadError;
  std::vector<Behaviour*> live;       // enabled behaviours on active nodes; null = removed
  bool liveHasHoles = false;
  uint8_t liveSkipAll = 0;            // phases no behaviour in `live` overrides (Lifecycle::runPhase)
  std::vector<Handle> pendingStart;
  std::vector<Handle> destroyQueue;
  std::vector<RoutineSlot> routines;
  RoutineId nextRoutineId = 1;
  std::unique_ptr<Scene> persistent;
  std::vector<std::unique_ptr<Scene>> scenes;
  std::string pendingLoad;  // sync load requested this frame
  std::shared_ptr<SceneLoadOperation> asyncLoad;
  bool inFrame = false;
  uint64_t hierarchyVersion = 0;  // Engine::hierarchyVersion
  // Content loaded once per run: shared assets, and the parsed scene and prefab definitions by
  // file (scene_data.cpp). Each stays until the engine goes away.
  AssetCache assets;
  std::shared_ptr<struct DefinitionCache> definitions;
  // The worker reading the async load's files; destroying it joins the worker, so it is last:
  // it goes first when the engine goes away.
  std::shared_ptr<struct BackgroundRead> asyncRead;
};

// Runs one hook call; whatever it throws is logged with the object's name and goes no further.
inline void logHookError(Object* o, const char* hook, const char* what) {
  log::error(std::string("Exception in ") + hook + " of " + o->describe() + ": " + what);
}
template <class F>
void guarded(Object* o, const char* hookName, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    logHookError(o, hookName, e.what());
  } catch (...) {
    logHookError(o, hookName, "unknown exception");
  }
}

EngineState& state();
bool hasState();
// Runs the functions posted in frames before `frame`.
void runMainThreadQueue(MainThreadQueue& q, uint64_t frame);

// One propagate function per lifecycle phase.
struct Lifecycle {
  static void activate(Node* node);    // node became active in the hierarchy
  static void deactivate(Node* node);  // node stopped being active in the hierarchy
  static void enableBehaviour(Behaviour* b);
  static void disableBehaviour(Behaviour* b);
  static void destroyNodeNow(Node* node);
  static void destroyComponentNow(Component* c);
  static void callHook(Behaviour* b, void (Behaviour::*hook)(), const char* hookName);
  // Tells the current engine's modules of a change in the live tree (module.h).
  static void tellModules(void (Module::*hook)(Component&), Component& c) {
    if (Engine* e = Engine::current()) e->tellModules(hook, c);
  }
  static void tellScenesChanged() {
    if (Engine* e = Engine::current()) e->tellScenesChanged();
  }
  static void runStarts();
  static void runPhase(void (Behaviour::*hook)(), uint8_t skipBit, const char* hookName);
  static void flushDestroys();
  static void compactLive();
  static void stopRoutinesOf(Behaviour* b);
  static void runRoutines();
  static void destroyAllRoutines();
  static void attachRoot(Scene* scene, std::unique_ptr<Node> node);
  static std::unique_ptr<Node> detach(Node* node);
  static Node* newNode(std::string name, Scene* scene);
  static void setLive(Scene& scene, bool live) { scene.live_ = live; }
  static std::vector<std::unique_ptr<Node>>& roots(Scene& scene) { return scene.roots_; }
  static void dispatchTriggerReports();
  static void sendTrigger(TriggerPhase phase, Handle self, Handle other);
  static void quitAll();
  static void pauseAll(bool paused);
};

void markDestroyPending(Object& object);
void runPendingSceneLoads();
void unloadAllScenes(bool includePersistent);

}  // namespace platform
