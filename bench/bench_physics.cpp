// Physics benchmark, headless, one core (run it pinned: `taskset -c 0`).
//
// Peer workload: a static floor box (400 x 2 x 400 m, top at y = 0); 200 dynamic unit cubes
// (1 m, mass 1), cube i at x = (i mod 20) * 3 - 30, y = 5 + (i div 20) * 2,
// z = (i div 20) * 3 - 15; 50 trigger boxes of 3 x 6 x 3 m, trigger j centred at
// x = (j mod 10) * 6 - 30, y = 1, z = (j div 10) * 6 - 15, each counting the enter reports it
// gets; 3,000 fixed steps of 1/60 s.
//
// The engine runs it: each frame is engine.step(0.02), which is exactly one fixed step, and
// the physics module steps its world by 1/60 s per fixed step (setStepLength). So the time per
// step includes the whole frame around the physics step and the trigger reports' delivery to
// the counting behaviours. The world is built before the clock starts (a raycast makes the
// module sync the new scene); what is allocated during the 3,000 steps is counted, and apart
// from it what is allocated after the first 300 (the cubes have landed).
//
// Each figure stands beside a floor measured in the same run on the same core: the same
// engine stepping an empty world (`floor_us_per_step`), and `x_floor` is the ratio. The
// mainstream engine's side of the comparison is bench/peer (bench/physics_side_by_side.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench/alloc_counter.h"
#include "bench/floor.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/physics/physics.h"
#include "platform/runtime/runtime.h"

namespace {

class EnterCounter final : public platform::Behaviour {
  BD_TYPE(EnterCounter)
 public:
  long enters = 0;

 protected:
  void onTriggerEnter(platform::Collider&) override { ++enters; }
};

constexpr int kSteps = 3000;
constexpr int kWarmSteps = 300;  // the cubes have landed and sleep by then

std::unique_ptr<platform::StandardEngine> makeEngine() {
  auto engine = std::make_unique<platform::StandardEngine>(
      platform::EngineConfig{.dataDir = std::filesystem::temp_directory_path() / "busduty-bench", .headless = true},
      platform::RuntimeOptions{.persistentPrefs = false});
  engine->module<platform::PhysicsModule>()->setStepLength(1.0 / 60.0);
  return engine;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor: µs per engine step of an empty world, the frame and the module's step around
// nothing.
double emptyStepMicros() {
  auto engine = makeEngine();
  engine->step(0);
  for (int s = 0; s < 100; ++s) engine->step(0.02);
  const auto start = std::chrono::steady_clock::now();
  for (int s = 0; s < kSteps; ++s) engine->step(0.02);
  return secondsSince(start) * 1e6 / kSteps;
}

void reportBesideFloor(benchmark::State& state, double seconds, double steps, double floorMicros) {
  const double micros = seconds * 1e6 / steps;
  state.counters["us_per_step"] = micros;
  state.counters["floor_us_per_step"] = floorMicros;
  state.counters["x_floor"] = micros / floorMicros;
}

// The 400 x 400 m floor both workloads stand on, its top at y = 0.
void addFloor() {
  auto* floor = platform::Node::create("Floor");
  floor->setPosition({0, -1, 0});
  floor->addComponent<platform::BoxCollider>()->size = {400, 2, 400};
}

void BM_PeerWorkload(benchmark::State& state) {
  long allocations = 0, warmAllocations = 0, enters = 0, awake = 0;
  double seconds = 0, settledSeconds = 0, floorMicros = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floorMicros += emptyStepMicros();
    auto engine = makeEngine();
    auto& physics = *engine->module<platform::PhysicsModule>();
    addFloor();
    for (int i = 0; i < 200; ++i) {
      auto* cube = platform::Node::create("Cube" + std::to_string(i));
      cube->setPosition({static_cast<float>((i % 20) * 3 - 30), static_cast<float>(5 + (i / 20) * 2),
                         static_cast<float>((i / 20) * 3 - 15)});
      cube->addComponent<platform::BoxCollider>();
      cube->addComponent<platform::Rigidbody>()->mass = 1;
    }
    std::vector<EnterCounter*> counters;
    for (int j = 0; j < 50; ++j) {
      auto* zone = platform::Node::create("Trigger" + std::to_string(j));
      zone->setPosition({static_cast<float>((j % 10) * 6 - 30), 1, static_cast<float>((j / 10) * 6 - 15)});
      auto* box = zone->addComponent<platform::BoxCollider>();
      box->size = {3, 6, 3};
      box->isTrigger = true;
      counters.push_back(zone->addComponent<EnterCounter>());
    }
    engine->step(0);                                 // awake and enable, no fixed step
    physics.raycast({0, 100, 0}, {0, -1, 0});        // builds the world
    const long before = bench::allocations.load();
    state.ResumeTiming();
    long warm = 0;
    const auto start = std::chrono::steady_clock::now();
    auto settled = start;
    for (int s = 0; s < kSteps; ++s) {
      if (s == kWarmSteps) {
        warm = bench::allocations.load();
        settled = std::chrono::steady_clock::now();
      }
      engine->step(0.02);
    }
    seconds += secondsSince(start);
    settledSeconds += secondsSince(settled);
    warmAllocations += bench::allocations.load() - warm;
    state.PauseTiming();
    allocations += bench::allocations.load() - before;
    for (auto* c : counters) enters += c->enters;
    awake = physics.counts().awake;
    engine.reset();
    state.ResumeTiming();
  }
  const double steps = static_cast<double>(state.iterations()) * kSteps;
  reportBesideFloor(state, seconds, steps, floorMicros / static_cast<double>(state.iterations()));
  // The steps after the first 300, when every cube rests: what a settled world costs.
  state.counters["settled_us_per_step"] =
      settledSeconds * 1e6 / (static_cast<double>(state.iterations()) * (kSteps - kWarmSteps));
  state.counters["enter_reports"] = static_cast<double>(enters) / static_cast<double>(state.iterations());
  state.counters["awake_at_end"] = static_cast<double>(awake);
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
  state.counters["allocs_after_300_steps"] = static_cast<double>(warmAllocations) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_PeerWorkload)->Unit(benchmark::kMillisecond)->Iterations(3);

// Static colliders that never change: the floor and 2,000 unit boxes standing on it in a
// 50 x 40 grid 4 m apart, with 20 dynamic cubes dropped among them; 1,000 fixed steps, timed
// after the first 300 (the cubes sleep by then). What a step costs here beyond the empty world
// is what the module spends on colliders that did not change.
constexpr int kStaticColliders = 2000;

void BM_StaticColliders(benchmark::State& state) {
  long allocations = 0;
  double seconds = 0, floorMicros = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floorMicros += emptyStepMicros();
    auto engine = makeEngine();
    auto& physics = *engine->module<platform::PhysicsModule>();
    addFloor();
    for (int i = 0; i < kStaticColliders; ++i) {
      auto* post = platform::Node::create("Static" + std::to_string(i));
      post->setPosition({static_cast<float>((i % 50) * 4 - 100), 0.5f, static_cast<float>((i / 50) * 4 - 80)});
      post->addComponent<platform::BoxCollider>();
    }
    for (int i = 0; i < 20; ++i) {
      auto* cube = platform::Node::create("Cube" + std::to_string(i));
      cube->setPosition({static_cast<float>(i * 4 - 38), 3, 2});
      cube->addComponent<platform::BoxCollider>();
      cube->addComponent<platform::Rigidbody>()->mass = 1;
    }
    engine->step(0);
    physics.raycast({0, 100, 0}, {0, -1, 0});
    for (int s = 0; s < kWarmSteps; ++s) engine->step(0.02);
    const long before = bench::allocations.load();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < 1000; ++s) engine->step(0.02);
    seconds += secondsSince(start);
    state.PauseTiming();
    allocations += bench::allocations.load() - before;
    engine.reset();
    state.ResumeTiming();
  }
  const double steps = static_cast<double>(state.iterations()) * 1000;
  reportBesideFloor(state, seconds, steps, floorMicros / static_cast<double>(state.iterations()));
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
}

BENCHMARK(BM_StaticColliders)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
