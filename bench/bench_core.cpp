// Core building blocks, headless, one core (run with `taskset -c N`).
//
// World transforms: the world position of the deepest node of a chain of N nodes, read
//   - when no ancestor moved since the last read (the common case: a wheel under a parked bus);
//   - right after the chain's root moved (what a vehicle moving every frame costs its wheels).
// Events: one raise reaching 100 subscribers, by member function and by keyed lambda; heap
//   allocations per raise are reported (counted by bench/alloc_counter.h), the target is zero.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/alloc_counter.h"
#include "bench/floor.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/node.h"

namespace {

// The bare core: nodes and events need no module.
platform::EngineConfig benchEngine() {
  return {.dataDir = std::filesystem::temp_directory_path() / "busduty-bench-core", .headless = true};
}

// A chain of `depth` nodes, each offset, turned and scaled a little from its parent; returns
// the deepest.
platform::Node* chain(int depth) {
  platform::Node* n = nullptr;
  for (int i = 0; i < depth; ++i) {
    n = platform::Node::create("n" + std::to_string(i), n);
    n->setLocalPosition({1.0f, 0.5f, 2.0f});
    n->setLocalEulerAngles({0.0f, 10.0f, 5.0f});
    n->setLocalScale(glm::vec3(1.01f));
  }
  return n;
}

void BM_WorldPositionStill(benchmark::State& state) {
  platform::Engine engine(benchEngine());
  platform::Node* leaf = chain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(leaf->position());
}

void BM_WorldPositionAfterRootMoved(benchmark::State& state) {
  platform::Engine engine(benchEngine());
  platform::Node* leaf = chain(static_cast<int>(state.range(0)));
  platform::Node* root = leaf->root();
  float x = 0;
  for (auto _ : state) {
    x += 0.001f;
    root->setLocalPosition({x, 0.0f, 0.0f});
    benchmark::DoNotOptimize(leaf->position());
  }
}

struct Subscriber {
  long calls = 0;
  void onRaised(int v) { calls += v; }
};

void reportAllocations(benchmark::State& state, long allocations) {
  state.counters["allocs_per_raise"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_RaiseToMembers(benchmark::State& state) {
  platform::Engine engine(benchEngine());
  platform::Event<int> event;
  std::vector<Subscriber> subscribers(static_cast<size_t>(state.range(0)));
  for (auto& s : subscribers) event.add(&s, &Subscriber::onRaised);
  event.raise(1);  // warm
  const long before = bench::allocations.load();
  for (auto _ : state) event.raise(1);
  reportAllocations(state, bench::allocations.load() - before);
}

void BM_RaiseToKeyedLambdas(benchmark::State& state) {
  platform::Engine engine(benchEngine());
  platform::Event<int> event;
  std::vector<Subscriber> subscribers(static_cast<size_t>(state.range(0)));
  for (auto& s : subscribers) {
    Subscriber* p = &s;
    event.add(p, [p](int v) { p->onRaised(v); });
  }
  event.raise(1);
  const long before = bench::allocations.load();
  for (auto _ : state) event.raise(1);
  reportAllocations(state, bench::allocations.load() - before);
}

BENCHMARK(BM_WorldPositionStill)->Arg(1)->Arg(8)->Arg(16);
BENCHMARK(BM_WorldPositionAfterRootMoved)->Arg(1)->Arg(8)->Arg(16);
BENCHMARK(BM_RaiseToMembers)->Arg(100);
BENCHMARK(BM_RaiseToKeyedLambdas)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
