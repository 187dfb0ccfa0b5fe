// Traffic benchmark, headless, one core (run it under `taskset -c 5`).
//
// The fixed-step cost of the city's traffic on its real lane graph
// (assets/resources/traffic/city_lanes.json): 20, 60 and 120 vehicles with 100 people at the
// crossings, each vehicle a node with a box collider and a kinematic body, over a floor. Each
// frame is engine.step(0.02): one fixed step, the simulation, the nodes' poses, the lights and
// the physics world's step with the bodies moved, with the frame around them; the floor alone is
// the baseline, and the simulation alone (Sim::step, no nodes) shows how the driving itself
// grows. 1,000 steps after 100 of settling. Allocations during the timed steps are counted.
// Target: 60 vehicles and 100 people under 2 ms a step.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/alloc_counter.h"
#include "game/register_types.h"
#include "game/traffic/traffic_system.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/physics/colliders.h"
#include "platform/runtime/runtime.h"

namespace {

constexpr int kSteps = 1000;
constexpr int kPeople = 100;

std::unique_ptr<platform::StandardEngine> makeEngine() {
  auto engine = std::make_unique<platform::StandardEngine>(
      platform::EngineConfig{.dataDir = std::filesystem::temp_directory_path() / "busduty-bench",
                             .assetsDir = std::filesystem::path(BUSDUTY_SOURCE_ASSETS),
                             .headless = true},
      platform::RuntimeOptions{.persistentPrefs = false});
  game::registerTypes();
  auto* floor = platform::Node::create("Floor");
  floor->setPosition({0, -1, 0});
  floor->addComponent<platform::BoxCollider>()->size = {700, 2, 700};
  return engine;
}

traffic::LaneGraph cityGraph() {
  std::string error;
  auto graph = traffic::LaneGraph::parse(platform::assets::textResource("traffic/city_lanes").value_or(""), &error);
  if (!graph) std::abort();
  return *graph;
}

void city(benchmark::State& state) {
  const int vehicles = static_cast<int>(state.range(0));
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = makeEngine();
    if (vehicles > 0) {
      auto* templates = platform::Node::create("Templates");
      templates->setActive(false);
      auto* car = platform::Node::create("Car", templates);
      car->setPosition({0, 0.8f, 0});
      car->addComponent<platform::BoxCollider>()->size = {1.8f, 1.1f, 4.3f};
      auto* body = car->addComponent<platform::Rigidbody>();
      body->isKinematic = true;
      body->useGravity = false;
      auto* person = platform::Node::create("Person", templates);
      platform::Node::create("Walking", person);
      platform::Node::create("Standing", person)->setActive(false);
      auto* system = platform::Node::create("Traffic")->addComponent<TrafficSystem>();
      system->vehicleTemplates = {car};
      system->personTemplates = {person};
      system->people = kPeople;
      system->run(cityGraph(), vehicles);
    }
    for (int s = 0; s < 100; ++s) engine->step(0.02);
    const long before = bench::allocations.load();
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) engine->step(0.02);
    state.PauseTiming();
    allocations += bench::allocations.load() - before;
    engine.reset();
    state.ResumeTiming();
  }
  const double steps = static_cast<double>(state.iterations()) * kSteps;
  state.counters["us_per_step"] = benchmark::Counter(steps / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
}

void simulation(benchmark::State& state) {
  auto engine = makeEngine();  // for the assets folder
  traffic::Sim sim(cityGraph(), 20);
  for (int i = 0; i < state.range(0); ++i) sim.addVehicle(2.15f, 0.9f);
  for (int i = 0; i < kPeople; ++i) sim.addPerson(i % 16, -0.9f + 0.6f * static_cast<float>((i / 16) % 4));
  sim.placeAll({});
  const traffic::View view{{0, 0}, {0, 1}};
  for (int s = 0; s < 100; ++s) sim.step(0.02f, {}, view);
  for (auto _ : state) sim.step(0.02f, {}, view);
  int onRoad = 0, moving = 0;
  for (const auto& car : sim.vehicles()) {
    onRoad += car.onRoad;
    moving += car.onRoad && car.speed > 0.5f;
  }
  state.counters["on_road"] = onRoad;
  state.counters["moving"] = moving;
  state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(city)->Arg(0)->Arg(20)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(simulation)->Arg(20)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
