// Content loading, headless, one core (`taskset -c 4 build/bench/bench_load`):
//
//   BM_LoadGameplay     "Gameplay" loaded and level 5 started (two frames: the objective, OK);
//                       `reads_first` counts the files the run's first load read, `reads` those
//                       of each later load.
//   BM_LoadFullGame     the same over a generated stand-in for the full game, about 20,000
//                       nodes: the real Gameplay scene with 15 bigger level roots under its level
//                       container and a city of prefab uses shared by all levels.
//   BM_InstantiateCopy  a copy of a button (/Canvas/Panel/HomeBtn, 2 nodes) and of the results
//                       panel (/Canvas/Panel, 27 nodes).
//
// The stand-in is written into a temporary assets folder (the real assets plus the generated
// scene and prefabs) that the engine's assetsDir points at.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "bench/floor.h"
#include "bench/press_button.h"
#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/runtime/runtime.h"
#include "sdk/register_types.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

json node(std::string name, std::initializer_list<std::pair<const char*, json>> keys = {}) {
  json n = {{"name", std::move(name)}};
  for (const auto& [k, v] : keys) n[k] = v;
  return n;
}

json at(float x, float y, float z) { return json::array({x, y, z}); }

void writeJson(const fs::path& path, const json& doc) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << doc.dump(1);
}

// Writes the stand-in into `dir`.
void writeFullGame(const fs::path& dir) {
  const fs::path source = BUSDUTY_SOURCE_ASSETS;
  fs::remove_all(dir);
  fs::copy(source, dir, fs::copy_options::recursive);
  const fs::path prefabs = dir / "prefabs" / "standin";
  // A building: a body with its parts; a block: four buildings, a road and two lamps.
  json building = node("Building", {{"children", json::array()}});
  for (const char* part : {"Body", "Roof", "Door"})
    building["children"].push_back(node(part, {{"components", json::array({{{"type", "Image"}, {"sprite", "city/wall"}}})}}));
  writeJson(prefabs / "building.prefab.json", building);
  json block = node("Block", {{"children", json::array()}});
  for (int i = 0; i < 4; ++i)
    block["children"].push_back(node("Building" + std::to_string(i), {{"prefab", "standin/building"},
                                                                       {"position", at(i * 12.0f, 0, 0)}}));
  block["children"].push_back(node("Road", {{"position", at(0, 0, 20)}}));
  for (int i = 0; i < 2; ++i)
    block["children"].push_back(node("Lamp" + std::to_string(i), {{"position", at(i * 30.0f, 0, 18)},
                                                                   {"components", json::array({{{"type", "AudioSource"}, {"clip", "BTNClickSFX"}}})}}));
  writeJson(prefabs / "block.prefab.json", block);
  json stop = node("Stop", {{"children", json::array({node("Sign"), node("Bench"), node("Passenger", {{"active", false}})})}});
  writeJson(prefabs / "stop.prefab.json", stop);

  // The levels are the generated prefab the Gameplay scene uses for /Levels.
  std::ifstream levelsIn(source / "prefabs" / "city" / "levels.prefab.json");
  json levels = json::parse(levelsIn);
  for (auto& level : levels["children"]) {  // each level: checkpoints and passenger stops
    json checkpoints = node("Checkpoints", {{"children", json::array()}});
    for (int i = 0; i < 40; ++i) checkpoints["children"].push_back(node("Checkpoint" + std::to_string(i), {{"position", at(i * 5.0f, 0, 0)}}));
    json stops = node("Stops", {{"children", json::array()}});
    for (int i = 0; i < 10; ++i)
      stops["children"].push_back(node("Stop" + std::to_string(i), {{"prefab", "standin/stop"}, {"position", at(0, 0, i * 40.0f)}}));
    level["children"].push_back(std::move(checkpoints));
    level["children"].push_back(std::move(stops));
  }
  writeJson(dir / "prefabs" / "city" / "levels.prefab.json", levels);
  std::ifstream in(source / "scenes" / "Gameplay.scene.json");
  json scene = json::parse(in);
  json city = node("City", {{"children", json::array()}});
  for (int x = 0; x < 31; ++x)
    for (int z = 0; z < 30; ++z)
      city["children"].push_back(node("Block_" + std::to_string(x) + "_" + std::to_string(z),
                                      {{"prefab", "standin/block"}, {"position", at(x * 60.0f, 0, z * 60.0f)}}));
  scene["nodes"].push_back(std::move(city));
  writeJson(dir / "scenes" / "Gameplay.scene.json", scene);
}

// Loads "Gameplay" at level 5 and starts the level as a player does: the first frame shows the
// objective, OK starts the level (its root becomes active) on the next.
bool loadAndStart(platform::Engine& engine) {
  GTSessionManager::_selectedLvl() = 4;
  if (!platform::SceneManager::loadSceneNow("Gameplay")) return false;
  engine.step();
  bench::pressButton("OK");
  engine.step();
  const platform::Node* level = platform::SceneManager::findNode("/Levels/Level5");
  return level && level->activeInHierarchy();
}

void loadBench(benchmark::State& state, const fs::path& assetsDir) {
  const auto data = fs::temp_directory_path() / "busduty-bench-load";
  platform::Engine engine({.dataDir = data, .assetsDir = assetsDir, .headless = true});
  platform::addStandardModules(engine, {.persistentPrefs = false});
  game::registerTypes();
  sdk::registerTypes();
  const long readsBefore = platform::assets::fileReads();
  const auto start = std::chrono::steady_clock::now();
  if (!loadAndStart(engine)) return state.SkipWithError("the Gameplay scene did not load or start its level");
  const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const long firstReads = platform::assets::fileReads() - readsBefore;
  long reads = 0;
  for (auto _ : state) {
    const long before = platform::assets::fileReads();
    if (!loadAndStart(engine)) return state.SkipWithError("the Gameplay scene did not load or start its level");
    reads += platform::assets::fileReads() - before;
  }
  size_t nodes = 0;
  std::function<void(const platform::Node&)> countNodes = [&](const platform::Node& n) {
    ++nodes;
    for (const auto& c : n.children()) countNodes(*c);
  };
  for (auto* scene : platform::SceneManager::loadedScenes())
    for (const auto& root : scene->roots()) countNodes(*root);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["first_ms"] = firstMs;
  state.counters["reads_first"] = static_cast<double>(firstReads);
  state.counters["reads"] = static_cast<double>(reads) / static_cast<double>(state.iterations());
}

void BM_LoadGameplay(benchmark::State& state) { loadBench(state, BUSDUTY_SOURCE_ASSETS); }

void BM_LoadFullGame(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "busduty-bench-full-game";
  writeFullGame(dir);
  loadBench(state, dir);
}

void BM_InstantiateCopy(benchmark::State& state) {
  const auto data = fs::temp_directory_path() / "busduty-bench-load";
  platform::Engine engine({.dataDir = data, .headless = true});
  platform::addStandardModules(engine, {.persistentPrefs = false});
  game::registerTypes();
  sdk::registerTypes();
  if (!loadAndStart(engine)) return state.SkipWithError("the Gameplay scene did not load or start its level");
  const char* paths[] = {"/Canvas/Panel/HomeBtn", "/Canvas/Panel"};
  const platform::Node* original = platform::SceneManager::findNode(paths[state.range(0)]);
  state.SetLabel(paths[state.range(0)]);
  platform::Node* holder = platform::Node::create("Copies");
  holder->setActive(false);  // copies stay inactive: the cost measured is the copy's
  int made = 0;
  for (auto _ : state) {
    if (!platform::scene_data::instantiate(*original, holder)) return state.SkipWithError("the copy failed");
    if (++made == 256) {  // keep the object table small
      state.PauseTiming();
      for (const auto& c : holder->children()) platform::destroy(c.get());
      engine.step();
      made = 0;
      state.ResumeTiming();
    }
  }
}

BENCHMARK(BM_LoadGameplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFullGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstantiateCopy)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
