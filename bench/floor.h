// The floor every benchmark program measures in its own run, on the cores it runs on, so a
// figure travels as a ratio to it: BM_BareVirtualLoop, 1,000 heap objects whose virtual update
// does a sine and a store, called from a plain loop for 2,000 rounds (`ns_per_call`). It is the
// work a behaviour's update does in bench_frame, without the engine. Include this header from
// exactly one file of each program, before its own benchmarks, so the floor runs first; a
// `--benchmark_filter` keeps it with `Floor|BareVirtualLoop|...`.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

// Two implementations, one picked at run time, so that the compiler can't guess the target
// and inline the virtual call (speculative devirtualisation), which the engine can't do either.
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

inline void BM_BareVirtualLoop(benchmark::State& state) {
  constexpr int kObjects = 1000, kRounds = 2000;
  std::vector<std::unique_ptr<BareBase>> objects;
  bool idle = false;
  benchmark::DoNotOptimize(idle);
  for (int i = 0; i < kObjects; ++i)
    objects.push_back(idle ? std::unique_ptr<BareBase>(std::make_unique<BareIdle>()) : std::make_unique<BareOscillator>());
  double dt = 1.0 / 60.0;
  benchmark::DoNotOptimize(dt);  // keep the step a run-time value, as Time::deltaTime() is
  for (auto _ : state) {
    for (int f = 0; f < kRounds; ++f) {
      for (auto& o : objects) o->update(dt);
      benchmark::ClobberMemory();
    }
  }
  const double calls = static_cast<double>(state.iterations()) * kRounds * kObjects;
  state.counters["ns_per_call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BareVirtualLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace bare
