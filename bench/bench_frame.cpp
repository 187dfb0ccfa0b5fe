// Frame-loop benchmarks, headless, one core.
//
// Peer workload: 1,000 nodes, each with a behaviour whose update sets its node's local
// position x to sin of its accumulated scaled time, run for 2,000 frames; reported as ns per
// behaviour per frame. A second case adds an after-frame update and one running routine per
// behaviour. Heap allocations per frame (counted by bench/alloc_counter.h) are
// reported once the scene is warm; the target is zero.
//
// Bare loop: the same work without the engine (1,000 heap objects, a virtual update doing a
// sine and a store, called from a plain loop), so one run shows the engine's overhead as a
// ratio on this machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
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

// The bare loop's objects. Two implementations, one picked at run time, so that the compiler
// can't guess the target and inline the virtual call (speculative devirtualisation), which the
// engine's frame loop can't do either.
namespace bare {
struct BareBase {
  virtual ~BareBase() = default;
  virtual void update(double dt) = 0;
};

struct BareOscillator : BareBase {
  double elapsed = 0;
  glm::vec3 position{0.0f};
  void update(double dt) override {
    elapsed += dt;
    position.x = static_cast<float>(std::sin(elapsed));
  }
};

struct BareIdle : BareBase {
  void update(double) override {}
};

}  // namespace bare

namespace {

void BM_BareVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<bare::BareBase>> objects;
  bool idle = false;
  benchmark::DoNotOptimize(idle);
  for (int i = 0; i < kNodes; ++i)
    objects.push_back(idle ? std::unique_ptr<bare::BareBase>(std::make_unique<bare::BareIdle>())
                           : std::make_unique<bare::BareOscillator>());
  double dt = 1.0 / 60.0;
  benchmark::DoNotOptimize(dt);  // keep the step a run-time value, as Time::deltaTime() is
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      for (auto& o : objects) o->update(dt);
      benchmark::ClobberMemory();
    }
  }
  const double perObjectFrame = static_cast<double>(state.iterations()) * kFrames * kNodes;
  state.counters["ns_per_behaviour_frame"] =
      benchmark::Counter(perObjectFrame, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PeerWorkload(benchmark::State& state) { runWorkload<Oscillator>(state); }
void BM_LateUpdateAndRoutine(benchmark::State& state) { runWorkload<BusyOscillator>(state); }

BENCHMARK(BM_BareVirtualLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerWorkload)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LateUpdateAndRoutine)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
