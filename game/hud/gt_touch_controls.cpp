/*
 * Turns the stored setting and the last input device into one visibility for the listed nodes;
 * onEnable copies the setting into mode_ and apply reads only that copy, so setMode shows at the
 * next enable.
 */
#include "game/hud/gt_touch_controls.h"

#include "game/state/gt_constants.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

GTTouchControls::Mode GTTouchControls::mode() {
  const int32_t v = platform::PlayerPrefs::GetInt(GTConstants::kKEYONSCREENCONTROLS, 0);
  return v == 1 ? Mode::On : v == 2 ? Mode::Off : Mode::Auto;
}

void GTTouchControls::setMode(Mode m) {
  // Stores the enumerator's number, so Mode's values must match the literals mode() compares with.
  platform::PlayerPrefs::SetInt(GTConstants::kKEYONSCREENCONTROLS, static_cast<int32_t>(m));
}

const char* GTTouchControls::modeName(Mode m) {
  switch (m) {
    case Mode::On: return "ON";
    case Mode::Off: return "OFF";
    case Mode::Auto: break;
  }
  return "AUTO";
}

bool GTTouchControls::wanted(Mode setting) {
  switch (setting) {
    case Mode::On: return true;
    case Mode::Off: return false;
    case Mode::Auto: break;
  }
  return platform::Input::lastDevice() == platform::InputModule::Device::Touch;
}

void GTTouchControls::onEnable() {
  mode_ = mode();
  apply();
}

void GTTouchControls::apply() {
  const bool show = wanted(mode_);
  // Empty refs are skipped, and setActive runs only on nodes whose own flag differs.
  for (const auto& ref : controls)
    if (auto* n = ref.get(); n && n->activeSelf() != show) n->setActive(show);
}
