// Navigation, headless, one core (`taskset -c 6 build/bench/bench_nav`):
//
//   BM_BakeCity         Recast over a generated 600 x 600 m city: sidewalks 4 m wide along
//                       both sides of every street of a 50 m grid (48 strips) and a crossing at
//                       every corner, baked with the default settings.
//   BM_LoadBakedCity    what the baked file adds to a scene load: the frame after the scene was
//                       built, in which the module hashes the marked geometry, reads and checks
//                       the file and hands it to Detour (the scene build itself is not timed).
//   BM_CrowdStep/N      one 0.02 s frame (one crowd step) with N agents walking between random
//                       sidewalk points, each given a new one when it arrives; `allocs` counts
//                       heap allocations per frame once warm.
//   BM_PedestrianFrame/N  one whole 0.02 s frame of the same city with N of the game's
//                       pedestrians (the prefab: agent, trigger capsule, animator) walking
//                       loops of four sidewalk waypoints with EnvironmentCharactersBehaviourScript,
//                       which re-sends its destination every frame: behaviours, animators,
//                       physics and the crowd step together.
//   BM_BakeGameplayCity, BM_LoadBakedGameplayCity, BM_GameplayCityFrame/N
//                       the same on the game's own city (the World of assets/scenes/Gameplay:
//                       its roads, sidewalks, plazas and buildings), with N pedestrians added
//                       on its sidewalks (every sidewalk piece 40 m or longer, in turn).
//
// The city scenes are written into a temporary assets folder the engine's assetsDir points at.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "alloc_counter.h"
#include "bench/floor.h"
#include "game/register_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/nav/nav.h"
#include "platform/nav/nav_module.h"
#include "platform/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using platform::nav::NavMeshAgent;

constexpr float kCity = 600, kBlock = 50, kWalk = 4, kRoad = 8;

json surface(float x, float z, float sx, float sz) {
  return {{"name", "Walk"},
          {"position", json::array({x, -0.1f, z})},
          {"components", json::array({{{"type", "NavMeshSurface"}, {"size", json::array({sx, 0.2f, sz})}}})}};
}

// Streets run along x and z every kBlock metres; each has a sidewalk on both sides.
json cityNodes() {
  json walks = json::array();
  const float half = kCity / 2;
  for (float s = -half + kBlock / 2; s < half; s += kBlock) {
    for (float side : {-1.0f, 1.0f}) {
      const float offset = s + side * (kRoad + kWalk) / 2;
      walks.push_back(surface(offset, 0, kWalk, kCity));
      walks.push_back(surface(0, offset, kCity, kWalk));
    }
    for (float t = -half + kBlock / 2; t < half; t += kBlock) walks.push_back(surface(s, t, kRoad, kRoad));  // crossings
  }
  return json::array({{{"name", "City"}, {"children", walks}}});
}

// Loop walker `i` (the game's pedestrian prefab) on the waypoints `points`, whose group is child
// i of /Points.
void addWalker(json& groups, json& people, int i, const json& points) {
  groups.push_back({{"name", "G" + std::to_string(i)}, {"children", points}});
  people.push_back({{"name", "Pedestrian" + std::to_string(i)},
                    {"prefab", "characters/pedestrian"},
                    {"position", points[0]["position"]},
                    {"components", json::array({{{"type", "EnvironmentCharactersBehaviourScript"},
                                                 {"currentType", 0},
                                                 {"pointz", "/Points"},
                                                 {"charNo", i}}})}});
}

// N pedestrians, each walking a loop of four waypoints along one sidewalk: 0, 15, 30 and 15 m
// from where it starts, towards the city's middle.
json pedestrianNodes(int count) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> street(0, static_cast<int>(kCity / kBlock) - 1);
  std::uniform_real_distribution<float> along(-kCity / 2 + 40, kCity / 2 - 40);
  json groups = json::array(), people = json::array();
  for (int i = 0; i < count; ++i) {
    const float s = -kCity / 2 + kBlock / 2 + street(rng) * kBlock + (kRoad + kWalk) / 2;
    const float t = along(rng);
    const bool streetAlongZ = rng() % 2;
    const float towardsMiddle = t > 0 ? -1.0f : 1.0f;
    json points = json::array();
    for (float d : {0.0f, 15.0f, 30.0f, 15.0f}) {
      const float u = t + towardsMiddle * d;
      const glm::vec3 p = streetAlongZ ? glm::vec3(s, 0, u) : glm::vec3(u, 0, s);
      points.push_back({{"name", "P" + std::to_string(points.size())}, {"position", json::array({p.x, 0, p.z})}});
    }
    addWalker(groups, people, i, points);
  }
  json nodes = cityNodes();
  nodes.push_back({{"name", "Points"}, {"children", groups}});
  nodes.push_back({{"name", "People"}, {"children", people}});
  return nodes;
}

// The game's city: the World node of the Gameplay scene (the generated prefab it uses), and N
// pedestrians on its sidewalks.
json gameplayCityNodes(int count) {
  std::ifstream in(fs::path(BUSDUTY_SOURCE_ASSETS) / "prefabs" / "city" / "world.prefab.json");
  json world = json::parse(in);
  // Sidewalk pieces: boxes scaled to their size, top 0.15 m up.
  struct Piece {
    glm::vec3 centre, size;
  };
  std::vector<Piece> walks;
  for (auto& group : world["children"])
    if (group["name"] == "Sidewalks")
      for (const auto& w : group["children"]) {
        const auto& p = w["position"];
        const auto& sc = w["scale"];
        Piece piece{{p[0].get<float>(), p[1].get<float>(), p[2].get<float>()},
                    {sc[0].get<float>(), sc[1].get<float>(), sc[2].get<float>()}};
        if (std::max(piece.size.x, piece.size.z) >= 40) walks.push_back(piece);
      }
  // The city's own pedestrians and trails stay out: only the added ones walk.
  json kept = json::array();
  for (auto& group : world["children"])
    if (group["name"] != "Pedestrians" && group["name"] != "Footsteps") kept.push_back(group);
  world["children"] = kept;
  json groups = json::array(), people = json::array();
  for (int i = 0; i < count && !walks.empty(); ++i) {
    const Piece& w = walks[static_cast<size_t>(i) % walks.size()];
    const bool alongX = w.size.x > w.size.z;
    const float length = alongX ? w.size.x : w.size.z;
    // Walkers sharing a sidewalk start at different places along it.
    const float shift = static_cast<float>((i / walks.size()) % 4) * 0.2f;
    json points = json::array();
    for (float t : {0.05f, 0.3f, 0.7f, 0.45f}) {
      const float u = (t + shift) - std::floor(t + shift) - 0.5f;
      const glm::vec3 at = w.centre + (alongX ? glm::vec3(u * length, 0, 0) : glm::vec3(0, 0, u * length));
      points.push_back({{"name", "P" + std::to_string(points.size())}, {"position", json::array({at.x, 0.15f, at.z})}});
    }
    addWalker(groups, people, i, points);
  }
  return json::array({world, {{"name", "Points"}, {"children", groups}}, {{"name", "People"}, {"children", people}}});
}

struct CityAssets {
  fs::path dir = fs::temp_directory_path() / ("busduty-bench-nav-" + std::to_string(::getpid()));
  CityAssets() {
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "City.scene.json") << json{{"nodes", cityNodes()}}.dump();
    // The game's prefabs, clips, materials and models, which the pedestrians and the city name.
    const fs::path game(BUSDUTY_SOURCE_ASSETS);
    for (const char* folder : {"prefabs", "anim", "materials", "models"}) {
      fs::create_directories(dir / folder);
      fs::copy(game / folder, dir / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    for (int n : {100, 200, 400}) {
      std::ofstream(dir / "scenes" / ("People" + std::to_string(n) + ".scene.json")) << json{{"nodes", pedestrianNodes(n)}}.dump();
      std::ofstream(dir / "scenes" / ("GameplayCity" + std::to_string(n) + ".scene.json"))
          << json{{"nodes", gameplayCityNodes(n)}}.dump();
    }
    std::ofstream(dir / "scenes" / "GameplayCity.scene.json") << json{{"nodes", gameplayCityNodes(0)}}.dump();
  }
  ~CityAssets() { fs::remove_all(dir); }
};

CityAssets& assets() {
  static CityAssets a;
  return a;
}

struct CityEngine {
  platform::StandardEngine engine;
  platform::nav::NavModule& nav;
  CityEngine()
      : engine({.dataDir = assets().dir / "data", .assetsDir = assets().dir, .headless = true}, {.persistentPrefs = false}),
        nav(*engine.module<platform::nav::NavModule>()) {}
  void loadCity() {
    platform::SceneManager::loadSceneNow("City");
    engine.step(0.0);
  }
};

// A point on a sidewalk, uniformly along the streets.
glm::vec3 sidewalkPoint(std::mt19937& rng) {
  std::uniform_int_distribution<int> street(0, static_cast<int>(kCity / kBlock) - 1);
  std::uniform_real_distribution<float> along(-kCity / 2 + 5, kCity / 2 - 5);
  const float s = -kCity / 2 + kBlock / 2 + street(rng) * kBlock + (kRoad + kWalk) / 2;
  return rng() % 2 ? glm::vec3(s, 0, along(rng)) : glm::vec3(along(rng), 0, s);
}

void bakeScene(benchmark::State& state, const char* name) {
  platform::log::setStderrEnabled(false);
  CityEngine e;
  game::registerTypes();
  platform::SceneManager::loadSceneNow(name);
  for (auto _ : state) {
    const auto report = e.nav.bakeScene(*platform::SceneManager::activeScene());
    if (!report.ok) state.SkipWithError(report.error.c_str());
    state.counters["polygons"] = report.polygons;
    state.counters["tiles"] = report.tiles;
  }
}
void BM_BakeCity(benchmark::State& state) { bakeScene(state, "City"); }
BENCHMARK(BM_BakeCity)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_BakeGameplayCity(benchmark::State& state) { bakeScene(state, "GameplayCity"); }
BENCHMARK(BM_BakeGameplayCity)->Unit(benchmark::kMillisecond)->Iterations(3);

void loadBaked(benchmark::State& state, const char* name) {
  platform::log::setStderrEnabled(false);
  {  // leaves a fresh file
    CityEngine first;
    game::registerTypes();
    platform::SceneManager::loadSceneNow(name);
    first.engine.step(0.0);
  }
  for (auto _ : state) {
    state.PauseTiming();
    {
      CityEngine e;
      game::registerTypes();
      platform::SceneManager::loadSceneNow(name);
      state.ResumeTiming();
      e.engine.step(0.0);
      state.PauseTiming();
      if (e.nav.meshSource(*platform::SceneManager::activeScene()) != "file") state.SkipWithError("the file was not used");
    }
    state.ResumeTiming();
  }
}
void BM_LoadBakedCity(benchmark::State& state) { loadBaked(state, "City"); }
BENCHMARK(BM_LoadBakedCity)->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_LoadBakedGameplayCity(benchmark::State& state) { loadBaked(state, "GameplayCity"); }
BENCHMARK(BM_LoadBakedGameplayCity)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CrowdStep(benchmark::State& state) {
  platform::log::setStderrEnabled(false);
  CityEngine e;
  e.loadCity();
  std::mt19937 rng(7);
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < state.range(0); ++i) {
    auto* n = platform::Node::create("Walker" + std::to_string(i));
    n->setPosition(sidewalkPoint(rng));
    auto* a = n->addComponent<NavMeshAgent>();
    a->speed = 1.4f;
    a->radius = 0.35f;
    agents.push_back(a);
  }
  std::vector<glm::vec3> targets;
  for (int i = 0; i < 4096; ++i) targets.push_back(sidewalkPoint(rng));
  size_t next = 0;
  auto retarget = [&] {
    for (auto* a : agents)
      if (!a->hasDestination() || a->remainingDistance() < 0.5f) a->setDestination(targets[next++ % targets.size()]);
  };
  for (int i = 0; i < 200; ++i) {  // warm: paths planned, the crowd's buffers grown
    retarget();
    e.engine.step(0.02);
  }
  const long before = bench::allocations.load();
  for (auto _ : state) {
    retarget();
    e.engine.step(0.02);
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::allocations.load() - before),
                                                benchmark::Counter::kAvgIterations);
  int onMesh = 0;
  for (auto* a : agents) onMesh += a->isOnNavMesh();
  state.counters["onMesh"] = onMesh;
}
BENCHMARK(BM_CrowdStep)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

void pedestrianFrames(benchmark::State& state, const std::string& scene) {
  platform::log::setStderrEnabled(false);
  CityEngine e;
  game::registerTypes();
  std::string error;
  if (!platform::SceneManager::loadSceneNow(scene, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < 300; ++i) e.engine.step(0.02);  // baked, started, walking, buffers grown
  const long before = bench::allocations.load();
  for (auto _ : state) e.engine.step(0.02);
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::allocations.load() - before),
                                                benchmark::Counter::kAvgIterations);
  std::vector<NavMeshAgent*> agents;
  platform::SceneManager::findObjectsOfType(agents);
  int onMesh = 0, walking = 0;
  for (auto* a : agents) {
    onMesh += a->isOnNavMesh();
    walking += glm::length(a->velocity()) > 0.5f;
  }
  state.counters["onMesh"] = onMesh;
  state.counters["walking"] = walking;
}
void BM_PedestrianFrame(benchmark::State& state) { pedestrianFrames(state, "People" + std::to_string(state.range(0))); }
BENCHMARK(BM_PedestrianFrame)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
void BM_GameplayCityFrame(benchmark::State& state) {
  pedestrianFrames(state, "GameplayCity" + std::to_string(state.range(0)));
}
BENCHMARK(BM_GameplayCityFrame)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
