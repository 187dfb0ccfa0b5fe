// The real "Gameplay" scene, headless, one core:
//   BM_GameplayCountdown   the countdown running: frame cost and heap allocations per frame once
//                          warm (target zero), with the engine's own split of each frame into
//                          update, physics and render (milliseconds a frame; render is near 0
//                          headless), and the canvas layouts run per frame;
//   BM_GameplayLevelStep   a level at the wheel with the autopilot driving it: the cost of one
//                          fixed step of the whole scene (frames divided by the fixed steps they
//                          ran) and allocations per frame, the autopilot's included and
//                          counted on their own;
//   BM_AutopilotLevel      a whole level played by the autopilot from the scene load to the
//                          level-complete panel: simulated seconds per wall second.
// BUSDUTY_BENCH_LEVEL picks the level index for the last two (default 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "bench/alloc_counter.h"
#include "bench/floor.h"
#include "bench/frame_split.h"
#include "app/autopilot.h"
#include "bench/press_button.h"
#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/engine.h"
#include "platform/runtime/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "sdk/register_types.h"

namespace {

void BM_GameplayCountdown(benchmark::State& state) {
  const auto data = std::filesystem::temp_directory_path() / "busduty-bench-gameplay";
  platform::Engine engine({.dataDir = data, .headless = true});
  platform::addStandardModules(engine, {.persistentPrefs = false});
  game::registerTypes();
  sdk::registerTypes();
  GTSessionManager::_selectedLvl() = 4;
  if (!platform::SceneManager::loadSceneNow("Gameplay")) {
    state.SkipWithError("the Gameplay scene did not load");
    return;
  }
  engine.step();
  bench::pressButton("OK");
  engine.stepFrames(120);  // warm: the countdown has ticked
  constexpr int kFrames = 600;  // 10 s of play: ten countdown ticks
  long allocations = 0;
  platform::FrameSplit split;
  auto* ui = engine.module<platform::UiModule>();
  const uint64_t layoutsBefore = ui->layoutsRun();
  for (auto _ : state) {
    const long before = bench::allocations.load();
    bench::stepSummingSplit(engine, kFrames, split);
    allocations += bench::allocations.load() - before;
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  bench::reportSplit(state, split, frames);
  state.counters["layouts_per_frame"] = static_cast<double>(ui->layoutsRun() - layoutsBefore) / frames;
  // What a frame that lays out pays for it: the scene's canvases laid out once, on their own.
  constexpr int kLayouts = 2000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLayouts; ++i) ui->layout();
  state.counters["layout_us"] =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kLayouts;
  state.counters["time_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kFrames);
}

BENCHMARK(BM_GameplayCountdown)->Unit(benchmark::kMillisecond)->Iterations(20);

constexpr double kFrame = 1.0 / 60.0;

int benchLevel() {
  const char* v = std::getenv("BUSDUTY_BENCH_LEVEL");
  return v && *v ? std::atoi(v) : 1;
}

// A fresh data folder: a level won once must not have unlocked the next for the following run.
std::filesystem::path freshDataDir() {
  const auto dir = std::filesystem::temp_directory_path() / "busduty-bench-autopilot";
  std::filesystem::remove_all(dir);
  return dir;
}

// An engine over the real scenes with level `index` loaded and an autopilot to play it.
struct PilotedLevel {
  std::filesystem::path data = freshDataDir();
  platform::Engine engine{{.dataDir = data, .headless = true}};
  app::Autopilot pilot;
  bool loaded = false;
  explicit PilotedLevel(int index) {
    platform::addStandardModules(engine, {.persistentPrefs = false});
    game::registerTypes();
    sdk::registerTypes();
    GTSessionManager::_selectedLvl() = index;
    loaded = platform::SceneManager::loadSceneNow("Gameplay");
  }
  long pilotAllocations = 0;  // made by the autopilot itself
  void frame() {
    const long before = bench::allocations.load();
    pilot.beforeFrame(platform::Time::unscaledTime());
    pilotAllocations += bench::allocations.load() - before;
    engine.step(kFrame);
    pilot.afterFrame();
  }
};

void BM_GameplayLevelStep(benchmark::State& state) {
  PilotedLevel level(benchLevel());
  if (!level.loaded) {
    state.SkipWithError("the Gameplay scene did not load");
    return;
  }
  for (int i = 0; i < 600; ++i) level.frame();  // 10 s: past the screens, driving, warm
  if (level.pilot.outcome() != app::Autopilot::Outcome::Playing || platform::Time::timeScale() == 0) {
    state.SkipWithError("the level is not being played 10 s in (no content for it?)");
    return;
  }
  constexpr int kFrames = 300;  // 5 s of driving per iteration
  long allocations = 0;
  double steps = 0;
  level.pilotAllocations = 0;
  for (auto _ : state) {
    const long before = bench::allocations.load();
    const double t0 = platform::Time::fixedTime();
    for (int i = 0; i < kFrames; ++i) level.frame();
    steps += (platform::Time::fixedTime() - t0) / platform::Time::fixedDeltaTime();
    allocations += bench::allocations.load() - before;
  }
  state.counters["time_per_fixed_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kFrames);
  state.counters["pilot_allocs_per_frame"] =
      static_cast<double>(level.pilotAllocations) / (static_cast<double>(state.iterations()) * kFrames);
}

BENCHMARK(BM_GameplayLevelStep)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AutopilotLevel(benchmark::State& state) {
  double simulated = 0, wall = 0;
  int won = 0;
  for (auto _ : state) {
    PilotedLevel level(benchLevel());
    if (!level.loaded) {
      state.SkipWithError("the Gameplay scene did not load");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    while (platform::Time::unscaledTime() < 300 && level.pilot.outcome() == app::Autopilot::Outcome::Playing)
      level.frame();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulated += platform::Time::unscaledTime();
    won += level.pilot.outcome() == app::Autopilot::Outcome::Won;
  }
  state.counters["sim_seconds_per_wall_second"] = simulated / wall;
  state.counters["won"] = won;
  state.counters["level_seconds"] = simulated / static_cast<double>(state.iterations());
}

BENCHMARK(BM_AutopilotLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
