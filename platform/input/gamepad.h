// The gamepad's mapping onto the named axes and keys, as a pure function of the pad's state, so
// it is checked with a table and the SDL side (sdl_devices.h) only reads the device.
//
//   left stick, d-pad           -> "Horizontal" (right +), "Vertical" (up +)
//   right trigger, left trigger -> "Vertical" as throttle (+) and brake (-)
//   right stick                 -> "Joystick Look X" (right +), "Joystick Look Y" (up +)
//   buttons -> the keys of the controls table (bindings.h): A space, B and start escape,
//   X r, Y c, back backspace
//
// Sticks arrive as SDL gives them, -1..1 with y down; triggers 0..1. The movement stick gets a
// small radial dead zone (kMoveDeadZone, rescaled so just past it is just above 0), because
// driving reads "Horizontal" directly and a worn stick never rests at 0. The look stick is given
// raw: the look camera applies its own dead zone and acceleration curve (game/cameras). On each
// axis the strongest of stick, d-pad and triggers wins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::Input {

enum class PadButton : uint8_t { A, B, X, Y, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight, LeftShoulder, Count };

struct PadState {
  float leftX = 0, leftY = 0, rightX = 0, rightY = 0;  // -1..1, y down
  float leftTrigger = 0, rightTrigger = 0;             // 0..1
  std::array<bool, static_cast<size_t>(PadButton::Count)> buttons{};
  bool& operator[](PadButton b) { return buttons[static_cast<size_t>(b)]; }
  bool operator[](PadButton b) const { return buttons[static_cast<size_t>(b)]; }
};

struct PadAxes {
  float horizontal = 0, vertical = 0, lookX = 0, lookY = 0;
};

inline constexpr float kMoveDeadZone = 0.15f;

PadAxes mapPadAxes(const PadState& pad);

// The key a button presses (input.h's names; the first key of its row in bindings.h), or null
// for a button the game does not use. Defined in bindings.cpp.
const char* padButtonKey(PadButton button);

}  // namespace platform::Input
