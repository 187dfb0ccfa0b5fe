// Frame-loop benchmarks, headless, one core.
//
// Peer workload: 1,000 nodes, each with a behaviour whose update sets its node's local
// position x to sin of its accumulated scaled time, run for 2,000 frames; reported as ns per
// behaviour per frame. A second case adds an after-frame update and one running routine per
// behaviour. Heap allocations per frame (counted by bench/alloc_counter.h) are
// reported once the scene is warm; the target is zero.
//
// Bare loop (bench/floor.h, run first): the same work without the engine, so one run shows
// the engine's overhead as a ratio on this machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/floor.h"
#include "platform/core/engine.h"
#include "platform/runtime/runtime.h"
#include "platform/core/node.h"
#include "platform/core/time.h"

namespace {

class Oscillator final : public platform::Behaviour {
  BD_TYPE(Oscillator)
 public:
  double elapsed = 0;

 protected:
  void update() override {
    elapsed += platform::Time::deltaTime();
    auto p = node()->localPosition();
    p.x = static_cast<float>(std::sin(elapsed));
    node()->setLocalPosition(p);
  }
};

class BusyOscillator final : public platform::Behaviour {
  BD_TYPE(BusyOscillator)
 public:
  double elapsed = 0;
  long lateCalls = 0;
  long routineTicks = 0;

 protected:
  void start() override { startRoutine(tick()); }
  void update() override {
    elapsed += platform::Time::deltaTime();
    auto p = node()->localPosition();
    p.x = static_cast<float>(std::sin(elapsed));
    node()->setLocalPosition(p);
  }
  void lateUpdate() override { ++lateCalls; }
  platform::Routine tick() {
    for (;;) {
      ++routineTicks;
      co_await platform::NextFrame{};
    }
  }
};

constexpr int kNodes = 1000;
constexpr int kFrames = 2000;

template <class B>
void runWorkload(benchmark::State& state) {
  platform::Engine engine({.dataDir = std::filesystem::temp_directory_path() / "busduty-bench", .headless = true});
  platform::addStandardModules(engine, {.persistentPrefs = false});
  for (int i = 0; i < kNodes; ++i) platform::Node::create("n" + std::to_string(i))->addComponent<B>();
  engine.stepFrames(10);  // warm: starts run, lists settle
  long allocations = 0;
  for (auto _ : state) {
    const long before = bench::allocations.load();
    engine.stepFrames(kFrames);
    allocations += bench::allocations.load() - before;
  }
  const double perBehaviourFrame = static_cast<double>(state.iterations()) * kFrames * kNodes;
  state.counters["ns_per_behaviour_frame"] =
      benchmark::Counter(perBehaviourFrame, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kFrames);
}

}  // namespace

namespace {

void BM_PeerWorkload(benchmark::State& state) { runWorkload<Oscillator>(state); }
void BM_LateUpdateAndRoutine(benchmark::State& state) { runWorkload<BusyOscillator>(state); }

BENCHMARK(BM_PeerWorkload)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LateUpdateAndRoutine)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
