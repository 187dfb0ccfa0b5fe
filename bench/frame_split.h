// Steps the engine and sums the frame-time split (update, physics, render) it measures itself
// (Engine::frameTiming()), then reports the means in milliseconds as counters beside a
// benchmark's own figures.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/frame_timing.h"

namespace bench {
inline void stepSummingSplit(platform::Engine& engine, int frames, platform::FrameSplit& sum) {
  for (int i = 0; i < frames; ++i) {
    engine.step();
    const platform::FrameSplit& f = engine.frameTiming().last();
    sum.update += f.update;
    sum.physics += f.physics;
    sum.render += f.render;
  }
}

inline void reportSplit(benchmark::State& state, const platform::FrameSplit& sum, double frames) {
  state.counters["update_ms"] = sum.update * 1e3 / frames;
  state.counters["physics_ms"] = sum.physics * 1e3 / frames;
  state.counters["render_ms"] = sum.render * 1e3 / frames;
}
}  // namespace bench
