// Frames per second of the "Gameplay" scene with a level in play, in a window (needs DISPLAY:
// bench/bench_render.sh starts Xvfb, where Mesa draws with llvmpipe) or offscreen (the headless
// screenshot's EGL context, drawn every frame), at 1280 x 720 or 1920 x 1080, for each graphics
// preset (0 Low, 1 Medium, 2 High). The engine is the headless, unpaced one, so a frame costs
// what its update, physics and draw cost and no more.
//
// Beside each figure, two floors measured in the same run, on the same cores and the same
// target: a frame that only clears and swaps (`floor_clear_ms`), and one that draws a single
// full-screen rectangle (`floor_draw_ms`); `x_floor` is the frame's time over the second. They
// carry the figures from one machine to another.
//
// Variants: "NoShadows" is a preset (Medium, High) without the sun's shadow map; "BoxCity" adds a block city of
// 3600 boxes in 12 materials around the level (the static merge's case) and a camera above it.
// Counters: fps (mean) and fps_median, the mean frame-time split (update, physics, render, in
// milliseconds) from Engine::frameTiming(), draw calls and triangles of the last frame, the
// shadow pass's casters (static ones are drawn only when the map is fitted again). Figures are
// reported, never asserted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <string>

#include "bench/frame_split.h"
#include "bench/press_button.h"
#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs_module.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/render_data.h"
#include "platform/render/render_module.h"
#include "platform/window/window.h"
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

// Milliseconds a frame of the floor takes in this module's window: only a clear and a swap, or
// with one full-screen rectangle drawn over it.
double floorMs(platform::render::RenderModule& render, bool draw) {
  auto& renderer = render.renderer();
  auto& window = render.window();
  const glm::ivec2 fb = window.drawableSize();
  platform::render::UiBatch batch;
  if (draw) batch.rect({{0, 0}, glm::vec2(fb)}, {0.3f, 0.5f, 0.2f, 1});
  constexpr int kFrames = 120;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    renderer.begin(fb, render.environment);
    renderer.drawUi(batch, glm::vec2(fb));
    if (window.offscreen())
      renderer.finish();
    else
      window.swap();
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

struct Variant {
  bool window = true;
  int preset = 2;
  int height = 720;
  bool boxCity = false;
  bool shadows = true;
};

void run(benchmark::State& state, const Variant& v) {
  const bool window = v.window, boxCity = v.boxCity, shadows = v.shadows;
  if (window && !std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY (bench/bench_render.sh starts Xvfb)");
    return;
  }
  const auto data = std::filesystem::temp_directory_path() / "busduty-bench-render";
  platform::Engine engine({.dataDir = data, .headless = true});
  platform::addStandardModules(engine, {.persistentPrefs = false});
  game::registerTypes();
  sdk::registerTypes();
  platform::PlayerPrefs::SetInt("window.width", v.height * 16 / 9);
  platform::PlayerPrefs::SetInt("window.height", v.height);
  std::string error;
  if (!platform::render::addRenderModule(engine, {.offscreen = !window, .drawOffscreenFrames = true}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto* render = engine.module<platform::render::RenderModule>();
  render->applyPreset(static_cast<platform::render::GraphicsPreset>(v.preset));
  render->environment.shadows = render->environment.shadows && shadows;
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
  std::vector<double> frameSeconds;
  platform::FrameSplit split;  // summed over the timed frames, from the engine's own counters
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      const auto start = std::chrono::steady_clock::now();
      bench::stepSummingSplit(engine, 1, split);
      frameSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      seconds += frameSeconds.back();
    }
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["fps"] = frames / seconds;
  std::nth_element(frameSeconds.begin(), frameSeconds.begin() + frameSeconds.size() / 2, frameSeconds.end());
  state.counters["fps_median"] = 1.0 / frameSeconds[frameSeconds.size() / 2];
  bench::reportSplit(state, split, frames);
  state.counters["drawn"] = render->meshesDrawn();
  state.counters["draw_calls"] = render->drawCalls();
  state.counters["ui_draw_calls"] = render->uiDrawCalls();
  state.counters["triangles"] = static_cast<double>(render->renderer().triangles());
  state.counters["casters_moving"] = render->renderer().movingCastersDrawn();
  state.counters["chunks"] = static_cast<double>(render->world().chunkCount());
  // BENCH_SCREENSHOT=DIR keeps each variant's last frame, to compare the look before and after a change.
  if (const char* dir = std::getenv("BENCH_SCREENSHOT")) {
    const std::string name = std::string(boxCity ? "boxcity" : "gameplay") + "-p" + std::to_string(v.preset) +
                             (shadows ? "" : "-noshadows") + "-" + std::to_string(v.height) +
                             (window ? "-window" : "-offscreen") + ".png";
    std::string shotError;
    if (!render->screenshot(std::string(dir) + "/" + name, &shotError)) state.SkipWithError(shotError.c_str());
  }
  const double clearMs = floorMs(*render, false), drawMs = floorMs(*render, true);
  state.counters["floor_clear_ms"] = clearMs;
  state.counters["floor_draw_ms"] = drawMs;
  state.counters["x_floor"] = seconds * 1e3 / frames / drawMs;
}

void BM_RenderGameplay(benchmark::State& state) {
  run(state, {.preset = static_cast<int>(state.range(0)), .height = static_cast<int>(state.range(1))});
}
void BM_RenderGameplayOffscreen(benchmark::State& state) {
  run(state, {.window = false, .preset = static_cast<int>(state.range(0))});
}
void BM_RenderGameplayNoShadows(benchmark::State& state) {
  run(state, {.preset = static_cast<int>(state.range(0)), .height = static_cast<int>(state.range(1)), .shadows = false});
}
void BM_RenderGameplayBoxCity(benchmark::State& state) { run(state, {.boxCity = true, .shadows = state.range(0) != 0}); }

BENCHMARK(BM_RenderGameplay)->ArgNames({"preset", "height"})->ArgsProduct({{0, 1, 2}, {720, 1080}})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderGameplayOffscreen)->ArgName("preset")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderGameplayNoShadows)->ArgNames({"preset", "height"})->ArgsProduct({{1, 2}, {720, 1080}})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RenderGameplayBoxCity)->ArgName("shadows")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
