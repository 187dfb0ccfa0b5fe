#include "platform/render/graphics_preset.h"

#include <algorithm>

#include "platform/prefs/prefs_module.h"
#include "platform/render/render_module.h"

namespace platform::render {

namespace {
// What a frame costs at Medium and Low against High, on Mesa's software renderer (bench_render,
// 1280 x 720, two cores): the pick's guess of the other presets' frame times.
constexpr double kMediumCost = 0.65, kLowCost = 0.4;
}  // namespace

// Every preset draws at the full resolution: under llvmpipe the scaled copy into the window is
// a full-screen pass of its own and ate what a 0.75 scale saved (bench_render: Low at 0.75 was
// 2.8 floors a frame, at 1 2.7). The scale stays a knob of FrameQuality for a GPU's sake.
GraphicsSettings settingsOf(GraphicsPreset preset) {
  GraphicsSettings s;
  switch (preset) {
    case GraphicsPreset::Low:
      s.frame = {.resolutionScale = 1.0f, .antiAlias = false, .softShadows = false, .detailDistance = 60.0f};
      s.shadows = false;
      s.fogStart = 60.0f;
      s.fogEnd = 260.0f;
      break;
    case GraphicsPreset::Medium:
      s.frame = {.resolutionScale = 1.0f, .antiAlias = false, .softShadows = false, .detailDistance = 120.0f};
      s.shadowMapSize = 1024;
      s.shadowDistance = 40.0f;
      s.fogStart = 70.0f;
      s.fogEnd = 350.0f;
      break;
    case GraphicsPreset::High:
      s.frame = {.resolutionScale = 1.0f, .antiAlias = true, .softShadows = true, .detailDistance = 0.0f};
      s.shadowMapSize = 1024;
      s.shadowDistance = 50.0f;
      break;
  }
  return s;
}

const char* presetName(GraphicsPreset preset) {
  switch (preset) {
    case GraphicsPreset::Low: return "Low";
    case GraphicsPreset::Medium: return "Medium";
    case GraphicsPreset::High: return "High";
  }
  return "High";
}

void applyTo(const GraphicsSettings& s, Environment& env) {
  env.shadows = s.shadows;
  env.shadowMapSize = s.shadowMapSize;
  env.shadowDistance = s.shadowDistance;
  env.fogStart = s.fogStart;
  env.fogEnd = s.fogEnd;
}

std::optional<GraphicsPreset> keptPreset() {
  if (!PlayerPrefs::HasKey(kGraphicsPresetKey)) return std::nullopt;
  const int value = PlayerPrefs::GetInt(kGraphicsPresetKey, -1);
  if (value < 0 || value > 2) return std::nullopt;
  return static_cast<GraphicsPreset>(value);
}

void setGraphicsPreset(GraphicsPreset preset) {
  PlayerPrefs::SetInt(kGraphicsPresetKey, static_cast<int>(preset));
  if (auto* render = Engine::currentModule<RenderModule>()) render->applyPreset(preset);
}

GraphicsPreset pickPreset(double highMedianMs) {
  if (highMedianMs <= kPickBudgetMs) return GraphicsPreset::High;
  if (highMedianMs * kMediumCost <= kPickBudgetMs) return GraphicsPreset::Medium;
  return GraphicsPreset::Low;
}

std::optional<GraphicsPreset> PresetPicker::frame(double seconds, bool world) {
  if (done_) return std::nullopt;
  if (!world) {
    intervals_.clear();
    last_ = -1;
    return std::nullopt;
  }
  // A frame over a second apart is a load or a pause, not a frame time.
  if (last_ >= 0 && seconds - last_ < 1.0) intervals_.push_back(seconds - last_);
  last_ = seconds;
  if (static_cast<int>(intervals_.size()) < kPickFrames) return std::nullopt;
  std::nth_element(intervals_.begin(), intervals_.begin() + kPickFrames / 2, intervals_.end());
  medianMs_ = intervals_[kPickFrames / 2] * 1000.0;
  done_ = true;
  return pickPreset(medianMs_);
}

}  // namespace platform::render
