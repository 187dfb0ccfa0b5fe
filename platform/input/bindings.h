// The controls: one table of what each key and gamepad button does. The input devices press
// keys from it (a pad button presses its row's first key), the focus navigation (platform/ui/
// focus.h) reads its confirm, back and next-button keys from it, and the menus' CONTROLS page
// shows it, so the three can never disagree.
//
// A row is one thing the player does. `keys` are the key names the game reads (input.h's lower
// case names); `buttons` are the pad buttons that press the row's first key; `padAxes` names
// the sticks and triggers of the row for the page, `also` anything else that does it (the
// mouse, an on-screen button). A pad button may sit on several rows (A is the hand brake and
// presses the focused button); every such row has that button's key among its keys.
//
// The rows the window handles itself (F11, Alt+Return) are listed so the page shows them; the
// d-pad and sticks reach the game as the "Horizontal" / "Vertical" axes (gamepad.h), not keys.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/input/gamepad.h"

namespace platform::Input {

enum class Action : uint8_t {
  Drive, Steer, HandBrake, Camera, ResetCamera, ResetVehicle, Horn, Look, Pause,
  MoveFocus, NextButton, Press, Back, DevTools, Fullscreen,
};

struct Binding {
  Action action;
  const char* does;                          // what the CONTROLS page says it does
  std::array<const char*, 4> keys{};         // key names; null ends the list
  std::array<PadButton, 2> buttons{PadButton::Count, PadButton::Count};  // Count: none
  const char* padAxes = "";                  // sticks or triggers, as shown
  const char* also = "";                     // another way to do it, as shown
};

// Every row, in the order the CONTROLS page lists them.
std::span<const Binding> bindings();
// The row of `action` (each action has exactly one).
const Binding& binding(Action action);
// Whether `key` is one of the row's keys.
bool bindsKey(const Binding& row, std::string_view key);

// For the CONTROLS page: "Esc", "Space", "W", "F1", "Up" ...; and "A", "Start", "Back" ...
std::string keyLabel(std::string_view key);
const char* padButtonLabel(PadButton button);
// A row's keys and its pad side as one line each ("W S Up Down", "left stick, d-pad").
std::string keysText(const Binding& row);
std::string padText(const Binding& row);

}  // namespace platform::Input
