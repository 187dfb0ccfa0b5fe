// Vehicle benchmark, headless, one core (run it under `taskset -c 5`).
//
// The fixed-step cost of driving vehicles on the 400 x 400 m floor: one city bus, and 20
// passenger cars on a 5 x 4 grid 40 m apart, all entered and driven in circles (throttle 0.4,
// steering 0.6 right) so they stay awake on the floor. Each frame is engine.step(0.02): one
// fixed step, the physics world's and the vehicles' steps together with the frame around them.
// 1,500 steps after 100 of settling; the floor alone is the baseline. Allocations during the
// timed steps are counted.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/alloc_counter.h"
#include "bench/floor.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene_data.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/runtime/runtime.h"
#include "platform/vehicle/vehicle.h"

namespace {

constexpr int kSteps = 1500;

void drive(benchmark::State& state, const char* prefab, int count) {
  long allocations = 0, stepped = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<platform::StandardEngine>(
        platform::EngineConfig{.dataDir = std::filesystem::temp_directory_path() / "busduty-bench",
                               .assetsDir = std::filesystem::path(BUSDUTY_SOURCE_ASSETS),
                               .headless = true},
        platform::RuntimeOptions{.persistentPrefs = false});
    auto* floor = platform::Node::create("Floor");
    floor->setPosition({0, -1, 0});
    floor->addComponent<platform::BoxCollider>()->size = {400, 2, 400};
    for (int i = 0; i < count; ++i) {
      auto* vehicle = platform::scene_data::instantiatePrefab(std::string("vehicles/") + prefab);
      vehicle->setPosition({static_cast<float>((i % 5) * 40 - 80), 1.8f, static_cast<float>((i / 5) * 40 - 60)});
      vehicle->getComponent<platform::VehicleController>()->EnterVehicle();
    }
    platform::Input::internal::setAxis("Vertical", 0.4f);
    platform::Input::internal::setAxis("Horizontal", 0.6f);
    for (int s = 0; s < 100; ++s) engine->step(0.02);
    const long before = bench::allocations.load();
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) engine->step(0.02);
    state.PauseTiming();
    allocations += bench::allocations.load() - before;
    stepped += engine->module<platform::VehicleModule>()->stepped();
    engine.reset();
    state.ResumeTiming();
  }
  const double steps = static_cast<double>(state.iterations()) * kSteps;
  state.counters["us_per_step"] = benchmark::Counter(steps / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["vehicles_stepped"] = static_cast<double>(stepped) / static_cast<double>(state.iterations());
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
}

void BM_FloorOnly(benchmark::State& state) { drive(state, "city_bus", 0); }
void BM_OneBus(benchmark::State& state) { drive(state, "city_bus", 1); }
void BM_TwentyCars(benchmark::State& state) { drive(state, "passenger_car", 20); }

BENCHMARK(BM_FloorOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneBus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TwentyCars)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
