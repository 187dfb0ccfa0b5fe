// The standard set of engine modules every run of the game has, in one place.
//
// `addStandardModules` attaches, in this order (the order of their frame calls, module.h):
//   prefs    the prefs store and the PlayerPrefs façade ("prefs" dump section)
//   input    keys, axes, cursor
//   web      the web-request pump
//   ads      the ad-network sandbox
//   analytics  the analytics client stand-in
//   android  the Java-bridge stand-in and its desktop alerts
//   audio    audio sources and the global pause
//   audio-device  the sound device, on runs that are not headless (platform/audio/audio_device.h)
//   ui       UI components, button checks at load, and the canvas (platform/ui/canvas.h):
//            layout, draw list, pointer phase, the overlay canvas for ads and alerts
//   anim     animators (after input and UI clicks, so a Play they cause poses this frame)
//   materials  mesh and sprite renderers' data, the run's shared materials
//   physics  the Bullet world stepped in the fixed step, trigger reports ("physics" dump section)
//   vehicle  raycast vehicles, stepped right after the physics world (platform/vehicle/vehicle.h)
//   nav      navigation meshes and crowd agents; steps the crowd in fixedStep, after physics
//            ("nav" dump section)
// the render component types (cameras: render/camera.h) and the "overlay" dump section (what
// covers the scene). A headless run and a windowed one add the same modules but the sound
// device; a window run adds the render module (window, devices, renderer:
// render/render_module.h) after these.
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
