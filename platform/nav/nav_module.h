// The navigation module: one navigation mesh and one DetourCrowd per loaded scene that marks
// walkable geometry (nav.h), and the agents on it.
//
// WHEN A MESH IS READY
//   A scene's surfaces and agents register as they are enabled on an active node while it
//   loads (the engine's live-tree hooks, platform/core/module.h). At the next
//   frame's module.frame() the module gathers the scene's marked geometry, hashes it with the
//   bake settings, and reads assets/scenes/<Name>.navmesh (navmesh_file.h), then the cached
//   <cacheDir>/navmesh/<Name>.navmesh (application.h). A file is used when it is whole, passes
//   the tile checks and holds the same hash; file times play no part (a checkout stamps files
//   in any order). Otherwise the mesh is rebuilt (one log line saying why the assets file was
//   not used) and written to the cache, never into assets/, which may be read-only (a failed
//   write is logged; the mesh is used from memory). `bakeScene` (--bake-navmesh) is the one
//   writer of the assets file. Reading a baked file is fast enough to do there (bench_nav);
//   a rebuild of a large scene is not, so a windowed run bakes on a worker thread and places
//   the agents when it is done; a headless run bakes on the main thread so that scripted runs
//   are the same every time (setBackgroundBake overrides either). Agents enabled before the
//   mesh is ready join it then; their destinations are kept.
//
// An agent on a node kept across loads (dontDestroyOnLoad) walks on the mesh of the scene
// loaded last: it moves over at the first frame after the load. Which scene each agent is in
// is looked at only after the engine said scenes changed (Module::scenesChanged).
//
// ERRORS
//   A scene with agents and no walkable geometry: one error naming the scene; its agents stay
//   off the mesh. A bake that fails (bad settings, too large): one error naming the scene.
//
// FRAME
//   The crowd steps in fixedStep (0.02 s of game time, after the behaviours' fixedUpdate and
//   after physics, which attaches first): agents move the same at any frame rate, stop with
//   the game at time scale 0, and a script's setDestination in fixedUpdate or update is seen
//   by the next step. After the step each agent writes its node's position and rotation, so
//   update() sees where agents are. Nothing is allocated per step once the crowd is warm.
//
// DUMP
//   "nav": {"meshes": [{"scene", "state", "source", "polygons", "tiles", "agents",
//   "agentsOnMesh"}], "error": last error or null}.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/nav/bake.h"
#include "platform/nav/nav.h"

namespace platform::nav {

struct NavWorld;

class NavModule final : public Module {
 public:
  NavModule();
  ~NavModule() override;
  const char* name() const override { return "nav"; }
  void attach(Engine& engine) override;
  void frame(double unscaledDelta) override;
  void fixedStep(double fixedDelta) override;
  void detach(Engine& engine) override;
  // Surfaces and agents join while enabled on an active node, from the engine's live-tree
  // hooks; a change of scenes has the agents looked at again at the next frame.
  void componentAdded(Component& component) override { setLive(component, true); }
  void componentRemoved(Component& component) override { setLive(component, false); }
  void componentEnabledChanged(Component& component) override { setLive(component, true); }
  void scenesChanged() override { scenesChanged_ = true; }

  void setBackgroundBake(bool background) { backgroundBake_ = background; }

  // Builds the mesh of a loaded scene from its marked geometry now and writes its baked file
  // (the --bake-navmesh command). The scene's agents use the new mesh.
  struct BakeReport {
    bool ok = false;
    std::string error;
    std::filesystem::path file;
    int polygons = 0, tiles = 0;
    double milliseconds = 0;
  };
  BakeReport bakeScene(Scene& scene);

  // The state of a scene's mesh: "none" (nothing registered), "waiting", "baking", "ready",
  // "failed".
  std::string meshState(const Scene& scene) const;
  int polygonCount(const Scene& scene) const;
  // Where the ready mesh came from: "file", "baked" (and written), "memory" (baked, not written).
  std::string meshSource(const Scene& scene) const;
  // The last error the module logged; empty when none.
  const std::string& lastError() const { return lastError_; }

  // Gathers the walkable input and settings of a scene (main thread).
  static void collectInput(const Scene& scene, NavInput& input, NavBakeSettings& settings);
  static std::filesystem::path navMeshPath(std::string_view sceneName);        // in assets/scenes
  static std::filesystem::path cachedNavMeshPath(std::string_view sceneName);  // in the cache

 private:
  friend class NavMeshAgent;
  friend class NavMeshSurface;
  static Scene* sceneOfAgent(const NavMeshAgent& agent);
  NavWorld* worldFor(Scene* scene, bool create);
  NavWorld* worldById(uint32_t id) const;
  void dropIfEmpty(NavWorld* world);
  // Joins or leaves `component` (a surface or an agent) as it is live now; `mayLive` false: it
  // leaves whatever it says.
  void setLive(Component& component, bool mayLive);
  void followScenes();
  void addSurface(NavMeshSurface& surface);
  void removeSurface(NavMeshSurface& surface);
  void addAgent(NavMeshAgent& agent);
  void removeAgent(NavMeshAgent& agent);
  void prepare(NavWorld& world);
  void finishBake(NavWorld& world);
  void becomeReady(NavWorld& world);
  void place(NavWorld& world, NavMeshAgent& agent);
  void unplace(NavWorld& world, NavMeshAgent& agent);
  bool requestMove(NavWorld& world, NavMeshAgent& agent);
  void syncParams(NavWorld& world, NavMeshAgent& agent, bool force);
  void writeBack(NavWorld& world, NavMeshAgent& agent, float dt);
  int filterFor(NavWorld& world, int32_t mask);
  void fail(const std::string& message);
  nlohmann::ordered_json dump() const;

  std::vector<std::unique_ptr<NavWorld>> worlds_;
  uint32_t nextWorldId_ = 1;
  bool backgroundBake_ = false;
  bool scenesChanged_ = false;
  std::string lastError_;
};

}  // namespace platform::nav
