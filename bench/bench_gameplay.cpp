// The real "Gameplay" scene with the countdown running: frame cost and heap allocations per
// frame once warm (target zero), headless, one core, with the engine's own split of each
// frame into update, physics and render (milliseconds a frame; render is near 0 headless).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/alloc_counter.h"
#include "bench/press_button.h"
#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/engine.h"
#include "platform/runtime/runtime.h"
#include "platform/core/scene.h"
#include "sdk/register_types.h"

namespace {

void BM_GameplayCountdown(benchmark::State& state) {
  const auto data = std::filesystem::temp_directory_path() / "busduty-bench-gameplay";
  platform::Engine engine({.dataDir = data, .headless = true});
  platform::addStandardModules(engine, {.persistentPrefs = false});
  game::registerTypes();
  sdk::registerTypes();
  GTSessionManager::_selectedLvl = 4;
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
  for (auto _ : state) {
    const long before = bench::allocations.load();
    for (int i = 0; i < kFrames; ++i) {
      engine.step();
      const platform::FrameSplit& f = engine.frameTiming().last();
      split.update += f.update;
      split.physics += f.physics;
      split.render += f.render;
    }
    allocations += bench::allocations.load() - before;
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["update_ms"] = split.update * 1e3 / frames;
  state.counters["physics_ms"] = split.physics * 1e3 / frames;
  state.counters["render_ms"] = split.render * 1e3 / frames;
  state.counters["time_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kFrames);
}

BENCHMARK(BM_GameplayCountdown)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
