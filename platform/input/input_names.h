// The names input is read and scripted by: the named axes and the key names behaviours use.
//
// Axes: "Horizontal", "Vertical" (keyboard arrows and WASD, the gamepad's left stick, d-pad and
// triggers, the on-screen joystick and pedals), "Mouse X", "Mouse Y" (mouse motion this frame),
// "Joystick Look X", "Joystick Look Y" (the gamepad's right stick, the on-screen look stick).
// Keys: lower case, as input.h reads them: a-z, 0-9, escape, space, return, enter, tab,
// backspace, delete, insert, home, end, up, down, left, right, f1-f12.
//
// Gamepad buttons and axes, as SDL's game controller names them: a, b, x, y, back, start, dpup,
// dpdown, dpleft, dpright; leftx, lefty, rightx, righty (-1..1, y down, as a stick reports it),
// lefttrigger, righttrigger (0..1). The input script and --record use these names; a scripted
// pad takes the same way into the game as a real one (InputModule::setPad).
//
// `canonicalKey` and `canonicalAxis` match a name without regard to case ("Escape", "ESCAPE"
// and "escape"; "mouse x" and "Mouse X") and give the name input.h uses, or nullopt for a name
// outside these lists. Pure functions, any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input/gamepad.h"

namespace platform::Input {

inline constexpr std::array<const char*, 6> kAxisNames = {"Horizontal", "Vertical",        "Mouse X",
                                                          "Mouse Y",    "Joystick Look X", "Joystick Look Y"};

std::optional<std::string> canonicalKey(std::string_view name);
std::optional<std::string> canonicalAxis(std::string_view name);

// A pad button's or axis's name, and back (no regard to case); nullopt for an unknown name.
const char* padButtonName(PadButton button);
std::optional<PadButton> padButtonNamed(std::string_view name);
struct PadAxisName {
  const char* name;
  float PadState::*field;
  float min, max;  // -1..1 for a stick, 0..1 for a trigger
};
const std::array<PadAxisName, 6>& padAxisNames();
const PadAxisName* padAxisNamed(std::string_view name);
std::string padButtonNamesText();
std::string padAxisNamesText();

// For messages: "a-z, 0-9, escape, ... and f1-f12" and "Horizontal, Vertical, ... and Joystick Look Y".
std::string keyNamesText();
std::string axisNamesText();

}  // namespace platform::Input
