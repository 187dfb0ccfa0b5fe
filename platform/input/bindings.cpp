/*
 * Holds the constant table of controls and answers lookups by scanning it from the top. One group
 * of functions finds rows and keys for the input side; the other turns a row into display text,
 * with keysText and padText joining labels through append. Nothing here changes at run time, but
 * row order carries meaning, since padButtonKey takes the first match.
 */
#include "platform/input/bindings.h"

#include <cctype>
#include <cstring>

namespace platform::Input {

namespace {
using A = Action;
using P = PadButton;
// One past the last real button, so it can mark an empty slot without clashing with one.
constexpr P kNone = P::Count;

// Order matters for a button on two rows: A is on the hand brake row and the Press row, and the
// first one makes it press "space". With the Press row first it would press "return".
const Binding kBindings[] = {
    {A::Drive, "Drive / walk", {"w", "s", "up", "down"}, {kNone, kNone}, "left stick, d-pad; RT gas, LT brake"},
    {A::Steer, "Steer / turn", {"a", "d", "left", "right"}, {kNone, kNone}, "left stick, d-pad"},
    {A::HandBrake, "Hand brake", {"space"}, {P::A, kNone}},
    {A::Camera, "Camera view", {"c"}, {P::Y, kNone}, "", "CAMERA button"},
    {A::ResetCamera, "Reset the camera", {"r"}, {P::X, kNone}},
    {A::ResetVehicle, "Reset the vehicle", {"backspace"}, {P::Back, kNone}},
    {A::Horn, "Horn", {"h"}, {P::LeftShoulder, kNone}},
    {A::Look, "Look around on foot", {}, {kNone, kNone}, "right stick", "mouse"},
    {A::Pause, "Pause", {"escape"}, {P::Start, kNone}, "", "PAUSE button"},
    {A::MoveFocus, "Move between buttons", {"up", "down", "left", "right"}, {kNone, kNone}, "d-pad, left stick"},
    {A::NextButton, "Next button", {"tab"}, {kNone, kNone}},
    {A::Press, "Press the button", {"return", "space"}, {P::A, kNone}, "", "mouse click"},
    {A::Back, "Back / close", {"escape"}, {P::B, kNone}},
    {A::DevTools, "Developer tools", {"f1"}, {kNone, kNone}},
    {A::Fullscreen, "Fullscreen", {"f11"}, {kNone, kNone}, "", "Alt+Return"},
};
}  // namespace

std::span<const Binding> bindings() { return kBindings; }

const Binding& binding(Action action) {
  for (const Binding& b : kBindings)
    if (b.action == action) return b;
  return kBindings[0];  // unreachable: every action has a row (tested)
}

bool bindsKey(const Binding& row, std::string_view key) {
  // Empty slots are null and must be skipped, because comparing a string_view with a null pointer
  // is undefined.
  for (const char* k : row.keys)
    if (k && key == k) return true;
  return false;
}

// The caller must pass a real button: Count fills the empty slots, so it would match the first row
// and give "w". The d-pad buttons are on no row and give null.
const char* padButtonKey(PadButton button) {
  for (const Binding& b : kBindings)
    for (PadButton p : b.buttons)
      if (p == button && b.keys[0]) return b.keys[0];
  return nullptr;
}

std::string keyLabel(std::string_view key) {
  static constexpr std::pair<const char*, const char*> kNamed[] = {
      {"escape", "Esc"}, {"space", "Space"}, {"return", "Return"}, {"backspace", "Backspace"},
      {"tab", "Tab"},    {"up", "Up"},       {"down", "Down"},     {"left", "Left"},
      {"right", "Right"}};
  for (const auto& [name, label] : kNamed)
    if (key == name) return label;
  std::string out(key);
  // toupper is undefined for negative values, hence the cast to unsigned char first. "f1" becomes
  // "F1".
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

const char* padButtonLabel(PadButton button) {
  switch (button) {
    case P::A: return "A";
    case P::B: return "B";
    case P::X: return "X";
    case P::Y: return "Y";
    case P::Back: return "Back";
    case P::Start: return "Start";
    case P::DpadUp: return "d-pad up";
    case P::DpadDown: return "d-pad down";
    case P::DpadLeft: return "d-pad left";
    case P::DpadRight: return "d-pad right";
    case P::LeftShoulder: return "LB";
    case P::Count: break;
  }
  return "";
}

namespace {
// Puts the separator only between parts, so an empty part leaves no stray comma.
void append(std::string& out, std::string_view part, const char* separator) {
  if (part.empty()) return;
  if (!out.empty()) out += separator;
  out += part;
}
}  // namespace

// The camera row gives "C, CAMERA button"; the look row has no keys and gives just "mouse".
std::string keysText(const Binding& row) {
  std::string out;
  for (const char* k : row.keys)
    if (k) append(out, keyLabel(k), " ");
  append(out, row.also, ", ");
  return out.empty() ? "-" : out;
}

std::string padText(const Binding& row) {
  std::string out;
  for (PadButton p : row.buttons)
    if (p != kNone) append(out, padButtonLabel(p), " ");
  append(out, row.padAxes, ", ");
  return out.empty() ? "-" : out;
}

}  // namespace platform::Input
