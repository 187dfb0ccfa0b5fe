/*
 * Registers surfaces and agents into one NavWorld per scene and takes each world from Waiting to
 * Ready or Failed. The component hooks reach setLive(), which joins or leaves a world; frame()
 * then runs prepare(), which loads a baked file or starts a bake, and finishBake() collects the
 * result. Both go through loadDetour() and becomeReady(), which puts waiting agents into the
 * crowd. Components remember their world by id, so a dropped world is looked up as nullptr. Worlds
 * belong to the calling thread; a bake worker shares only its BakeJob, handed back through the
 * job's `done` flag.
 */
#include "platform/nav/nav_module.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "nav_world_internal.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_data.h"
#include "platform/nav/navmesh_file.h"

namespace platform::nav {

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const char* stateName(NavWorld::State s) {
  switch (s) {
    case NavWorld::State::Waiting: return "waiting";
    case NavWorld::State::Baking: return "baking";
    case NavWorld::State::Ready: return "ready";
    case NavWorld::State::Failed: return "failed";
  }
  return "?";
}

// Walks depth first, a node before its children. An inactive node ends the walk for its whole
// subtree, and the first settings component met stays chosen because later ones find `settings`
// already set. The pointer refers into the scene, so collectInput() copies the settings out.
void collectNode(const Node& node, NavInput& input, const NavMeshBakeSettings*& settings) {
  if (!node.activeInHierarchy()) return;
  for (const auto& c : node.components()) {
    if (auto* s = dynamic_cast<const NavMeshSurface*>(c.get()); s && s->enabled()) s->collect(input);
    if (auto* b = dynamic_cast<const NavMeshBakeSettings*>(c.get()); b && !settings) settings = b;
  }
  for (const auto& child : node.children()) collectNode(*child, input, settings);
}

}  // namespace

// Builds mesh, query and crowd in locals and moves them into `world` at the end, so a refusal
// leaves the world's previous mesh and crowd as they were. On success the old crowd is gone, so
// agents must have left it beforehand.
bool loadDetour(const NavMeshData& data, NavWorld& world, std::string* error) {
  NavMeshPtr mesh(dtAllocNavMesh());
  dtNavMeshParams params{};
  std::memcpy(params.orig, data.origin, sizeof params.orig);
  params.tileWidth = data.tileWidth;
  // Tiles are square: the data carries one width, used for both sides.
  params.tileHeight = data.tileWidth;
  params.maxTiles = data.maxTiles;
  params.maxPolys = data.maxPolys;
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    *error = "Detour refused the mesh parameters";
    return false;
  }
  for (const auto& tile : data.tiles) {
    // Detour will free this block itself, so it has to come from dtAlloc rather than from the
    // vector in `data`.
    auto* copy = static_cast<unsigned char*>(dtAlloc(tile.bytes.size(), DT_ALLOC_PERM));
    if (!copy) {
      *error = "out of memory";
      return false;
    }
    std::memcpy(copy, tile.bytes.data(), tile.bytes.size());
    // DT_TILE_FREE_DATA passes ownership of `copy` to the mesh once addTile succeeds. On failure
    // the mesh has not taken it, hence the dtFree below.
    if (dtStatusFailed(mesh->addTile(copy, static_cast<int>(tile.bytes.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(copy);
      *error = "Detour refused tile " + std::to_string(tile.x) + "," + std::to_string(tile.y);
      return false;
    }
  }
  NavQueryPtr query(dtAllocNavMeshQuery());
  CrowdPtr crowd(dtAllocCrowd());
  // 2048 is the size of the query's search node pool. The crowd keeps pointing at `mesh`, which is
  // why both are created and replaced together.
  if (!query || dtStatusFailed(query->init(mesh.get(), 2048)) || !crowd ||
      !crowd->init(NavWorld::kMaxAgents, NavWorld::kMaxAgentRadius, mesh.get())) {
    *error = "Detour could not set up the query or the crowd";
    return false;
  }
  world.polygons = data.polygonCount;
  world.tiles = static_cast<int>(data.tiles.size());
  world.crowd = std::move(crowd);  // before the mesh it points at goes, on replacement too
  world.query = std::move(query);
  world.mesh = std::move(mesh);
  // The new crowd has no masks assigned from the old one, so the table restarts with a single
  // entry: slot 0 with mask -1, all bits set, which is also an agent's default areaMask.
  world.filtersUsed = 1;
  world.filterMasks[0] = -1;
  return true;
}

NavModule::NavModule() = default;
NavModule::~NavModule() = default;

void NavModule::attach(Engine& engine) {
  registerTypes();
  // Overwrites any earlier choice, so setBackgroundBake() has an effect only when called after
  // attach().
  backgroundBake_ = !engine.headless();
  engine.addDumpSection("nav", [this] { return dump(); });
}

void NavModule::detach(Engine&) {
  worlds_.clear();  // joins any bake still running
}

// An empty result means "no file for this scene", and callers test for it. "City" gives
// scenes/City.navmesh under the assets directory, while "a/b" and "..City" give an empty path.
std::filesystem::path NavModule::navMeshPath(std::string_view sceneName) {
  // Only plain scene names get a file: the name becomes part of a path that is written.
  if (sceneName.empty() || sceneName.find_first_of("/\\") != std::string_view::npos || sceneName.find("..") != std::string_view::npos)
    return {};
  return Application::assetsDir() / "scenes" / (std::string(sceneName) + ".navmesh");
}

std::filesystem::path NavModule::cachedNavMeshPath(std::string_view sceneName) {
  // Reuses navMeshPath() for its name check, so both locations accept the same names. Without a
  // cache directory the result is empty too, and a rebuilt mesh stays in memory.
  if (navMeshPath(sceneName).empty() || Application::cacheDir().empty()) return {};
  return Application::cacheDir() / "navmesh" / (std::string(sceneName) + ".navmesh");
}

void NavModule::collectInput(const Scene& scene, NavInput& input, NavBakeSettings& settings) {
  const NavMeshBakeSettings* found = nullptr;
  for (const auto& root : scene.roots()) collectNode(*root, input, found);
  settings = found ? found->settings : NavBakeSettings{};
}

// Returns nullptr when there is no world and `create` is false or `scene` is null. The pointer
// stays valid while worlds_ grows, since the vector holds unique_ptrs, but not past dropIfEmpty()
// for that world.
NavWorld* NavModule::worldFor(Scene* scene, bool create) {
  for (auto& w : worlds_)
    if (w->scene == scene) return w.get();
  if (!create || !scene) return nullptr;
  auto w = std::make_unique<NavWorld>();
  w->id = nextWorldId_++;
  w->scene = scene;
  w->sceneName = scene->name();
  worlds_.push_back(std::move(w));
  return worlds_.back().get();
}

// Ids count up from 1 and 0 means none, so a component still holding the id of a dropped world
// gets nullptr and not a newer world.
NavWorld* NavModule::worldById(uint32_t id) const {
  for (auto& w : worlds_)
    if (w->id == id) return w.get();
  return nullptr;
}

// A world lives as long as one surface or agent is registered in it. Callers must not touch
// `world` afterwards. If its bake is still running, ~NavWorld waits for the worker here.
void NavModule::dropIfEmpty(NavWorld* world) {
  if (!world || world->surfaces > 0 || !world->agents.empty()) return;
  std::erase_if(worlds_, [world](const auto& w) { return w.get() == world; });
}

// The hooks may repeat themselves (module.h): a surface or agent joins once and leaves once,
// by the world it holds.
void NavModule::setLive(Component& component, bool mayLive) {
  // Told before the behaviour's own enable runs (module.h): its flag and node say, not live_.
  auto liveNow = [mayLive](const Behaviour& b) {
    return mayLive && b.enabled() && b.node() && b.node()->activeInHierarchy();
  };
  if (auto* surface = dynamic_cast<NavMeshSurface*>(&component)) {
    const bool live = liveNow(*surface);
    if (live && !surface->worldId_) addSurface(*surface);
    else if (!live && surface->worldId_) removeSurface(*surface);
  } else if (auto* agent = dynamic_cast<NavMeshAgent*>(&component)) {
    const bool live = liveNow(*agent);
    if (live && !agent->worldId_) addAgent(*agent);
    else if (!live && agent->worldId_) removeAgent(*agent);
  }
}

void NavModule::addSurface(NavMeshSurface& surface) {
  // Only counts the surface; geometry is gathered once, in prepare(). A surface that joins a world
  // past Waiting therefore keeps the world alive without changing its mesh.
  if (NavWorld* w = worldFor(surface.node()->scene(), true)) {
    ++w->surfaces;
    surface.worldId_ = w->id;
  }
}

void NavModule::removeSurface(NavMeshSurface& surface) {
  NavWorld* w = worldById(surface.worldId_);
  // Cleared before the lookup result is tested, so the surface counts as unregistered even when
  // its world is already gone.
  surface.worldId_ = 0;
  if (!w) return;
  --w->surfaces;
  dropIfEmpty(w);
}

// Needs an agent that sits on a node; setLive() checks that before an agent is added.
Scene* NavModule::sceneOfAgent(const NavMeshAgent& agent) {
  Scene* scene = agent.node()->scene();
  // Kept across loads, an agent walks on the mesh of the scene loaded last.
  if (scene && scene == SceneManager::persistentScene()) return SceneManager::activeScene();
  return scene;
}

void NavModule::addAgent(NavMeshAgent& agent) {
  NavWorld* w = worldFor(sceneOfAgent(agent), true);
  if (!w) return;
  agent.worldId_ = w->id;
  w->agents.emplace_back(&agent);
  // In any other state the agent just waits in the list, and becomeReady() places it when a mesh
  // arrives.
  if (w->state == NavWorld::State::Ready) place(*w, agent);
}

void NavModule::removeAgent(NavMeshAgent& agent) {
  NavWorld* w = worldById(agent.worldId_);
  agent.worldId_ = 0;
  if (!w) return;
  // Leaves the crowd first, because dropIfEmpty() below may destroy the world and its crowd.
  unplace(*w, agent);
  auto it = std::find(w->agents.begin(), w->agents.end(), &agent);
  // Fills the gap with the last entry instead of shifting the rest, so order is not kept: removing
  // A from A, B, C leaves C, B.
  if (it != w->agents.end()) {
    *it = w->agents.back();
    w->agents.pop_back();
  }
  dropIfEmpty(w);
}

void NavModule::fail(const std::string& message) {
  lastError_ = message;
  log::error(message);
}

void NavModule::frame(double) {
  // Must come before the loop: prepare() dereferences w.scene, and moving agents away drops worlds
  // whose scene they have left.
  if (scenesChanged_) followScenes();
  for (size_t i = 0; i < worlds_.size(); ++i) {
    NavWorld& w = *worlds_[i];
    if (w.state == NavWorld::State::Waiting) prepare(w);
    // The acquire pairs with the release store in prepare(), so the worker's result, error and ok
    // are visible once `done` reads true. After an inline bake the job is already gone and this is
    // skipped.
    if (w.state == NavWorld::State::Baking && w.job && w.job->done.load(std::memory_order_acquire)) finishBake(w);
  }
}

// An agent whose node went to another scene (dontDestroyOnLoad) moves to the mesh it walks on
// now, so no world outlives its scene. Only after the engine said scenes changed.
void NavModule::followScenes() {
  scenesChanged_ = false;
  for (size_t i = 0; i < worlds_.size(); ++i) {
    NavWorld& w = *worlds_[i];
    for (size_t k = 0; k < w.agents.size(); ++k) {
      NavMeshAgent* a = w.agents[k].get();
      if (!a || sceneOfAgent(*a) == w.scene) continue;
      // May destroy the world `w` refers to, so nothing below uses `w` and the inner loop is left
      // at once.
      removeAgent(*a);
      addAgent(*a);
      // The outer ++i wraps this to 0. The restarts come to an end because a moved agent now sits
      // in the world of the scene sceneOfAgent() names, or in none, and is not moved again.
      i = static_cast<size_t>(-1);  // worlds may have been added or dropped: start over
      break;
    }
  }
}

void NavModule::prepare(NavWorld& w) {
  NavInput input;
  NavBakeSettings settings;
  collectInput(*w.scene, input, settings);
  // With no triangles there is nothing to bake. It is logged as an error only if agents are
  // waiting; surfaces alone that yield no triangles fail silently.
  if (input.triangleCount() == 0) {
    w.state = NavWorld::State::Failed;
    if (!w.agents.empty())
      fail("navigation: scene \"" + w.sceneName + "\" has " + std::to_string(w.agents.size()) +
           " NavMeshAgent(s) but marks no walkable geometry (no enabled NavMeshSurface); its agents stay off the mesh");
    return;
  }
  w.hash = contentHash(input, settings);
  const auto file = navMeshPath(w.sceneName);
  std::string why = "the scene has no file to bake beside";
  // A scene without a scene file, such as one made in code, skips both candidates and is baked
  // each time it is prepared.
  if (!file.empty() && std::filesystem::exists(scene_data::scenePath(w.sceneName))) {
    // The committed file first, then the one a rebuild left in the cache.
    for (const auto& candidate : {file, cachedNavMeshPath(w.sceneName)}) {
      NavMeshData data;
      std::string detail;
      // The hash of the geometry and settings just gathered decides whether a file still fits. An
      // empty cache path simply reads as missing.
      const NavFileStatus status = readNavMeshFile(candidate, w.hash, &data, &detail);
      if (status == NavFileStatus::Fresh) {
        if (loadDetour(data, w, &detail)) {
          w.source = "file";
          becomeReady(w);
          return;
        }
        // A file can pass its own checks and still be refused by Detour. That counts as a reason
        // to rebuild, not as a failure of the scene.
        detail = "was refused (" + detail + ")";
      } else if (status == NavFileStatus::Unreadable) {
        detail = "is unreadable (" + detail + ")";
      } else {
        detail = std::string("is ") + navFileStatusName(status);
      }
      // Completes the log line below, for example "City.navmesh is missing".
      if (candidate == file) why = file.filename().string() + " " + detail;  // the cache's own state is no news
    }
  }
  log::info("navigation: rebuilding the mesh of scene \"" + w.sceneName + "\": " + why);
  w.job = std::make_shared<BakeJob>();
  w.job->input = std::move(input);
  w.job->settings = settings;
  w.state = NavWorld::State::Baking;
  // Captures the shared job and neither `this` nor `w`, so the worker touches no module state. The
  // main thread must leave the job's other fields alone until `done` is set.
  auto run = [job = w.job] {
    const auto start = std::chrono::steady_clock::now();
    job->ok = bake(job->input, job->settings, &job->result, &job->error);
    job->milliseconds = millisecondsSince(start);
    // Stored last, with release order, so that whoever sees true also sees the fields written
    // above.
    job->done.store(true, std::memory_order_release);
  };
  if (backgroundBake_) {
    w.worker = std::thread(run);
  } else {
    // The inline run goes from Waiting to Ready or Failed within this one call.
    run();
    finishBake(w);
  }
}

void NavModule::finishBake(NavWorld& w) {
  if (w.worker.joinable()) w.worker.join();
  // Moving the job out leaves w.job null, so frame() cannot finish the same bake twice.
  auto job = std::move(w.job);
  std::string error = job->error;
  // `error` starts as the bake's own message, and loadDetour() overwrites it if Detour refuses the
  // result.
  if (job->ok && loadDetour(job->result, w, &error)) {
    w.source = "memory";
    // Never into assets/, which may be read-only and is the source tree in a checkout.
    const auto file = cachedNavMeshPath(w.sceneName);
    // Same condition as for reading in prepare(): a mesh that would not be looked up later is not
    // written either.
    if (!file.empty() && std::filesystem::exists(scene_data::scenePath(w.sceneName))) {
      std::string writeError;
      if (writeNavMeshFile(file, job->result, &writeError))
        w.source = "baked";
      else
        log::error("navigation: scene \"" + w.sceneName + "\": the rebuilt mesh is used but not kept: " + writeError);
    }
    becomeReady(w);
    return;
  }
  w.state = NavWorld::State::Failed;
  fail("navigation: the mesh of scene \"" + w.sceneName + "\" could not be built: " + error +
       "; its agents stay off the mesh");
}

void NavModule::becomeReady(NavWorld& w) {
  w.state = NavWorld::State::Ready;
  // The index test skips agents already in the crowd, which would otherwise be added twice.
  for (size_t i = 0; i < w.agents.size(); ++i)
    if (NavMeshAgent* a = w.agents[i].get(); a && a->crowdIndex_ < 0) place(w, *a);
}

// Runs wholly on the calling thread, whatever setBackgroundBake() says. The file is written before
// the live world is touched, so a failed bake or write leaves the running mesh as it was.
NavModule::BakeReport NavModule::bakeScene(Scene& scene) {
  BakeReport report;
  const auto start = std::chrono::steady_clock::now();
  NavInput input;
  NavBakeSettings settings;
  collectInput(scene, input, settings);
  report.file = navMeshPath(scene.name());
  NavMeshData data;
  if (input.triangleCount() == 0) {
    report.error = "scene \"" + scene.name() + "\" marks no walkable geometry (no enabled NavMeshSurface)";
    return report;
  }
  if (!bake(input, settings, &data, &report.error)) {
    report.error = "scene \"" + scene.name() + "\": " + report.error;
    return report;
  }
  report.polygons = data.polygonCount;
  report.tiles = static_cast<int>(data.tiles.size());
  if (report.file.empty() || !writeNavMeshFile(report.file, data, &report.error)) {
    // An empty path short-circuits the write, which then has set no message, so this case supplies
    // its own.
    if (report.file.empty()) report.error = "scene \"" + scene.name() + "\" has no plain name to name a file by";
    return report;
  }
  report.milliseconds = millisecondsSince(start);
  report.ok = true;
  // Looks up without creating: a scene with nothing registered gets its file and no world.
  if (NavWorld* w = worldFor(&scene, false)) {
    // A bake still in flight is waited for and its result dropped; otherwise the next frame()
    // would load it over the mesh just built.
    if (w->worker.joinable()) w->worker.join();
    w->job.reset();
    // Agents hold indexes into the crowd that loadDetour() is about to replace, so they leave the
    // old one while it still exists. becomeReady() then places them in the new one.
    for (auto& ref : w->agents)
      if (NavMeshAgent* a = ref.get()) unplace(*w, *a);
    std::string error;
    w->hash = data.contentHash;
    if (loadDetour(data, *w, &error)) {
      w->source = "baked";
      becomeReady(*w);
    }
  }
  return report;
}

std::string NavModule::meshState(const Scene& scene) const {
  for (auto& w : worlds_)
    if (w->scene == &scene) return stateName(w->state);
  return "none";
}

int NavModule::polygonCount(const Scene& scene) const {
  // Gives 0 until the mesh is ready, the same rule dump() applies to polygons and tiles.
  for (auto& w : worlds_)
    if (w->scene == &scene && w->state == NavWorld::State::Ready) return w->polygons;
  return 0;
}

std::string NavModule::meshSource(const Scene& scene) const {
  for (auto& w : worlds_)
    if (w->scene == &scene) return w->source;
  return {};
}

nlohmann::ordered_json NavModule::dump() const {
  nlohmann::ordered_json out;
  out["meshes"] = nlohmann::ordered_json::array();
  for (const auto& w : worlds_) {
    int onMesh = 0;
    for (const auto& a : w->agents)
      if (a && a->isOnNavMesh()) ++onMesh;
    out["meshes"].push_back({{"scene", w->sceneName},
                             {"state", stateName(w->state)},
                             {"source", w->source},
                             {"polygons", w->state == NavWorld::State::Ready ? w->polygons : 0},
                             {"tiles", w->state == NavWorld::State::Ready ? w->tiles : 0},
                             {"agents", w->agents.size()},
                             {"agentsOnMesh", onMesh}});
  }
  // No error yet is written as JSON null, not as an empty string.
  out["error"] = lastError_.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(lastError_);
  return out;
}

void registerTypes() {
  registerType<NavMeshSurface>();
  registerType<NavMeshBakeSettings>();
  registerType<NavMeshAgent>();
}

}  // namespace platform::nav
