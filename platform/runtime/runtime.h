// The standard set of engine modules every run of the game has, in one place.
//
// `addStandardModules` attaches every module of a run's frame but the window's, in the order of
// the rows of platform/core/frame_order.h (which says what each must come after and why;
// tests/platform/test_frame_order.cpp checks this list against it). The sound device
// ("audio-device", platform/audio/audio_device.h) joins only runs that are not headless. It
// also registers the render component types (cameras: render/camera.h, so scene data may carry
// one headless) and the "overlay" dump section (what covers the scene). A drawing run adds the
// render module, the input devices and the window's module (render/render_module.h) after these.
#pragma once

#include <memory>

#include "platform/core/engine.h"

namespace platform {

struct RuntimeOptions {
  bool persistentPrefs = true;  // false: the prefs store lives in memory (benchmarks)
  bool audioDevice = true;      // false: no sound device even when not headless
};

void addStandardModules(Engine& engine, const RuntimeOptions& options = {});

// An engine with the standard modules, attached as it is constructed.
class StandardEngine : public Engine {
 public:
  explicit StandardEngine(EngineConfig config = {}, const RuntimeOptions& options = {}) : Engine(std::move(config)) {
    addStandardModules(*this, options);
  }
};

inline std::unique_ptr<Engine> makeEngine(EngineConfig config = {}, const RuntimeOptions& options = {}) {
  return std::make_unique<StandardEngine>(std::move(config), options);
}

}  // namespace platform
