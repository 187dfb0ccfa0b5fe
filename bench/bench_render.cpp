// Frames per second of the "Gameplay" scene with a level in play, drawn at 1280 x 720: in a
// window (needs DISPLAY: bench/bench_render.sh starts Xvfb, where Mesa draws with llvmpipe) and
// offscreen (the headless screenshot's EGL context, drawn every frame). The engine is the
// headless, unpaced one, so a frame costs what its update, physics and draw cost and no more.
//
// Variants: offscreen:0 (window), offscreen:1; "NoShadows" without the sun's shadow map; "BoxCity" adds a block city of 3600 boxes in 12 materials
// around the level (the static merge's case) and a camera above it, for when the scene itself
// holds little scenery. Beside the fps, the mean frame-time split (update, physics, render, in
// milliseconds) from Engine::frameTiming(). Figures are reported, never asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/frame_split.h"
#include "bench/press_button.h"
#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/render_data.h"
#include "platform/render/render_module.h"
#include "platform/runtime/runtime.h"
#include "sdk/register_types.h"

namespace {

// A grid of blocks, each a few boxes of one of 12 colours, under one root without bodies.
void addBoxCity() {
  auto* root = platform::Node::create("BenchCity");
  for (int i = 0; i < 3600; ++i) {
    auto* node = platform::Node::create("Block", root);
    const int x = i % 60 - 30, z = i / 60 - 30;
    const float h = 4.0f + static_cast<float>((x * 7 + z * 13) & 15);
    node->setPosition({x * 14.0f, h / 2, z * 14.0f});
    node->setLocalScale({9, h, 9});
    auto* r = node->addComponent<platform::MeshRenderer>();
    r->mesh = "box";
    r->setSharedMaterial("");
    static const platform::Color kColours[] = {{0.8f, 0.7f, 0.6f, 1}, {0.6f, 0.6f, 0.65f, 1}, {0.9f, 0.85f, 0.7f, 1},
                                               {0.5f, 0.55f, 0.6f, 1}, {0.75f, 0.5f, 0.4f, 1}, {0.7f, 0.75f, 0.8f, 1}};
    r->material().color = kColours[(i * 5) % 6];
  }
  auto* eye = platform::Node::create("BenchCamera");
  eye->setTag("MainCamera");
  eye->setPosition({0, 25, -60});
  eye->lookAt({0, 0, 40});
  eye->addComponent<platform::render::Camera>();
}

void run(benchmark::State& state, bool window, bool boxCity, bool shadows = true) {
  if (window && !std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY (bench/bench_render.sh starts Xvfb)");
    return;
  }
  const auto data = std::filesystem::temp_directory_path() / "busduty-bench-render";
  platform::Engine engine({.dataDir = data, .headless = true});
  platform::addStandardModules(engine, {.persistentPrefs = false});
  game::registerTypes();
  sdk::registerTypes();
  std::string error;
  if (!platform::render::addRenderModule(engine, {.offscreen = !window, .drawOffscreenFrames = true}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto* render = engine.module<platform::render::RenderModule>();
  render->environment.shadows = shadows;
  GTSessionManager::_selectedLvl() = 4;  // opens with the objective (level 1 opens with the story)
  if (!platform::SceneManager::loadSceneNow("Gameplay", &error)) {
    state.SkipWithError(("the Gameplay scene did not load: " + error).c_str());
    return;
  }
  if (boxCity) addBoxCity();
  engine.step();
  bench::pressButton("OK");
  engine.stepFrames(60);  // warm: the merge is made, textures are read
  constexpr int kFrames = 120;
  double seconds = 0;
  platform::FrameSplit split;  // summed over the timed frames, from the engine's own counters
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bench::stepSummingSplit(engine, kFrames, split);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["fps"] = frames / seconds;
  bench::reportSplit(state, split, frames);
  state.counters["frames_drawn"] = static_cast<double>(render->framesDrawn());
  state.counters["drawn"] = render->meshesDrawn();
  state.counters["draw_calls"] = render->drawCalls();
  state.counters["merged"] = render->world().staticCount();
  state.counters["chunks"] = static_cast<double>(render->world().chunkCount());
  // BENCH_SCREENSHOT=DIR keeps each variant's last frame, to compare the look before and after a change.
  if (const char* dir = std::getenv("BENCH_SCREENSHOT")) {
    const std::string name = std::string(boxCity ? "boxcity" : "gameplay") + (shadows ? "" : "-noshadows") +
                             (window ? "-window" : "-offscreen") + ".png";
    std::string shotError;
    if (!render->screenshot(std::string(dir) + "/" + name, &shotError)) state.SkipWithError(shotError.c_str());
  }
}

void BM_RenderGameplay(benchmark::State& state) { run(state, state.range(0) == 0, false); }
void BM_RenderGameplayNoShadows(benchmark::State& state) { run(state, state.range(0) == 0, false, false); }
void BM_RenderGameplayBoxCity(benchmark::State& state) { run(state, state.range(0) == 0, true); }
void BM_RenderGameplayBoxCityNoShadows(benchmark::State& state) { run(state, state.range(0) == 0, true, false); }

BENCHMARK(BM_RenderGameplay)->ArgName("offscreen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderGameplayNoShadows)->ArgName("offscreen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderGameplayBoxCity)->ArgName("offscreen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderGameplayBoxCityNoShadows)->ArgName("offscreen")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
