/*
 * Turns one pad's state into four axis values and keeps no state of its own. The left stick goes
 * through the dead zone first, then competes with the d-pad and triggers.
 */
#include "platform/input/gamepad.h"

#include <algorithm>
#include <cmath>

namespace platform::Input {

namespace {
float stronger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }
}  // namespace

PadAxes mapPadAxes(const PadState& pad) {
  PadAxes out;
  float x = pad.leftX, y = -pad.leftY;
  const float length = std::sqrt(x * x + y * y);
  if (length <= kMoveDeadZone) {
    x = y = 0;
  } else {
    // Scales the length and keeps the direction: 0.575 becomes (0.575 - 0.15) / 0.85 = 0.5. The
    // cap holds diagonals longer than 1 to length 1.
    const float k = std::min(1.0f, (length - kMoveDeadZone) / (1.0f - kMoveDeadZone)) / length;
    x *= k;
    y *= k;
  }
  const float dpadX = (pad[PadButton::DpadRight] ? 1.0f : 0.0f) - (pad[PadButton::DpadLeft] ? 1.0f : 0.0f);
  const float dpadY = (pad[PadButton::DpadUp] ? 1.0f : 0.0f) - (pad[PadButton::DpadDown] ? 1.0f : 0.0f);
  const float pedals = std::clamp(pad.rightTrigger, 0.0f, 1.0f) - std::clamp(pad.leftTrigger, 0.0f, 1.0f);
  out.horizontal = std::clamp(stronger(x, dpadX), -1.0f, 1.0f);
  out.vertical = std::clamp(stronger(stronger(y, dpadY), pedals), -1.0f, 1.0f);
  out.lookX = std::clamp(pad.rightX, -1.0f, 1.0f);
  out.lookY = std::clamp(-pad.rightY, -1.0f, 1.0f);
  return out;
}

}  // namespace platform::Input
