/*
 * Turns a grabbed pointer into axis values: pointerDown fixes the centre and pixel radius that
 * later pointerDrag calls measure against, and every path ends in setScreenAxis, which does
 * nothing without an axis name or an input module.
 */
#include "platform/ui/on_screen_controls.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/input/input.h"
#include "platform/ui/canvas.h"

namespace platform {

namespace {
void setScreenAxis(const std::string& name, float value) {
  if (name.empty()) return;
  if (auto* input = Engine::currentModule<InputModule>()) input->setDeviceAxis(InputModule::Source::Screen, name, value);
}
}  // namespace

void OnScreenStick::pointerDown(glm::vec2 point, const Rect& rect) {
  centre_ = rect.center();
  const auto* ui = Engine::currentModule<UiModule>();
  const float scale = ui ? ui->scale() : 1.0f;
  const glm::vec2 size = rect.size();
  // With radius 0, a 200 x 120 rectangle gives 60 pixels. The floor of 1 keeps pointerDrag from
  // dividing by zero on an empty rectangle.
  radiusPixels_ = std::max(1.0f, radius > 0 ? radius * scale : std::min(size.x, size.y) * 0.5f);
  pointerDrag(point);
}

void OnScreenStick::pointerDrag(glm::vec2 point) {
  glm::vec2 v = (point - centre_) / radiusPixels_;
  if (const float length = glm::length(v); length > 1.0f) v /= length;
  set(v);
}

void OnScreenStick::pointerUp() { set({0, 0}); }

void OnScreenStick::set(glm::vec2 v) {
  value_ = v;
  setScreenAxis(axisX, v.x);
  setScreenAxis(axisY, v.y);
}

void OnScreenPedal::pointerDown(glm::vec2, const Rect&) {
  held_ = true;
  setScreenAxis(axis, std::clamp(value, -1.0f, 1.0f));
}

void OnScreenPedal::pointerUp() {
  // onDisable lands here too; a pedal that was not held must not zero an axis it isn't driving.
  if (!held_) return;
  held_ = false;
  setScreenAxis(axis, 0);
}

}  // namespace platform
