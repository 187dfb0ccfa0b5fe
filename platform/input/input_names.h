// The names input is read and scripted by: the named axes and the key names behaviours use.
//
// Axes: "Horizontal", "Vertical" (keyboard arrows and WASD, the gamepad's left stick, d-pad and
// triggers, the on-screen joystick and pedals), "Mouse X", "Mouse Y" (mouse motion this frame),
// "Joystick Look X", "Joystick Look Y" (the gamepad's right stick, the on-screen look stick).
// Keys: lower case, as input.h reads them: a-z, 0-9, escape, space, return, enter, tab,
// backspace, delete, insert, home, end, up, down, left, right, f1-f12.
//
// `canonicalKey` and `canonicalAxis` match a name without regard to case ("Escape", "ESCAPE"
// and "escape"; "mouse x" and "Mouse X") and give the name input.h uses, or nullopt for a name
// outside these lists. Pure functions, any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform::Input {

inline constexpr std::array<const char*, 6> kAxisNames = {"Horizontal", "Vertical",        "Mouse X",
                                                          "Mouse Y",    "Joystick Look X", "Joystick Look Y"};

std::optional<std::string> canonicalKey(std::string_view name);
std::optional<std::string> canonicalAxis(std::string_view name);

// For messages: "a-z, 0-9, escape, ... and f1-f12" and "Horizontal, Vertical, ... and Joystick Look Y".
std::string keyNamesText();
std::string axisNamesText();

}  // namespace platform::Input
