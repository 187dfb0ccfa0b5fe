// Graphics presets: Low, Medium and High, each a set of what the frame costs (resolution scale,
// shadows and their filter, multisampling, draw distance, detail), kept in the prefs store
// under kGraphicsPresetKey (0 Low, 1 Medium, 2 High).
//
// A window's first run (no kept preset) draws at High and measures itself: once it has drawn
// kPickFrames frames of a 3D world in a row, it picks the preset whose frames it expects to
// finish within kPickBudgetMs (60 a second) from the median it measured (`pickPreset`), keeps it,
// logs one line and shows a short note on screen. `setGraphicsPreset` (the Settings screen)
// keeps a preset and applies it at once to the current engine's render module, if it has one.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace platform::render {

enum class GraphicsPreset : int { Low = 0, Medium = 1, High = 2 };

constexpr const char* kGraphicsPresetKey = "graphics.preset";
constexpr int kPickFrames = 60;
constexpr double kPickBudgetMs = 1000.0 / 60.0;

struct GraphicsSettings {
  FrameQuality frame;
  bool shadows = true;
  int shadowMapSize = 1024;
  float shadowDistance = 50.0f;
  float fogStart = 80.0f, fogEnd = 450.0f;  // the draw distance: nothing is drawn past fogEnd
};

GraphicsSettings settingsOf(GraphicsPreset preset);
// "Low", "Medium", "High".
const char* presetName(GraphicsPreset preset);
// Copies the preset's light and distances into `environment` (its colours and sun are kept).
void applyTo(const GraphicsSettings& settings, Environment& environment);

// The kept preset; none when nothing (or something out of range) is kept.
std::optional<GraphicsPreset> keptPreset();
// Keeps `preset` and applies it to the current engine's render module, when there is one.
void setGraphicsPreset(GraphicsPreset preset);
// The preset to keep on a machine whose High frames took `highMedianMs` (median).
GraphicsPreset pickPreset(double highMedianMs);

// The first run's measurement: the intervals between frames that drew a 3D world one after
// another (a menu's frames, or a pause, start the count again).
class PresetPicker {
 public:
  // A frame ended at `seconds` (a steady clock); `world` tells whether it drew a 3D world. Gives
  // the preset once, when enough frames were measured.
  std::optional<GraphicsPreset> frame(double seconds, bool world);
  bool done() const { return done_; }
  double medianMs() const { return medianMs_; }

 private:
  std::vector<double> intervals_;
  double last_ = -1;
  double medianMs_ = 0;
  bool done_ = false;
};

}  // namespace platform::render
