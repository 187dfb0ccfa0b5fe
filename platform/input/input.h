// Input state read by behaviours: keys by name, named axes (keyboard, on-screen sticks,
// scripted input), the cursor.
//
// Key names are lower case: "escape", "space", "w", "left", "return" (input_names.h lists the
// names and axes). `getKeyDown`/`getKeyUp` are true during the one frame in which the key went
// down/up: a change fed between frames (the window's device events, the scripted-input runner)
// is seen by the next frame; one fed during a frame by the frame after it.
//
// Axes. A value set directly (`setAxis`: the input script, tests) wins until it is cleared.
// Otherwise an axis is the strongest of what the devices give: the arrow and WASD keys for
// "Horizontal" and "Vertical", and each device source's value (`setDeviceAxis`: the gamepad,
// the on-screen widgets, the mouse), so a stick at rest never masks a held key and a key never
// masks a stick pushed further. Values are -1..1, except the mouse's "Mouse X"/"Mouse Y",
// which are this frame's motion (0.1 a pixel, right and up positive) and not bounded.
//
// Gamepads. Each pad's state goes in whole (`setPad`, by the device's id; `removePad` when it is
// pulled out): the module maps every pad through gamepad.h and publishes the strongest value
// on each axis and each key held while any pad holds it. The SDL devices and the input
// script's pad (id kScriptPad) take this one way in.
//
// Mouse motion goes in as it comes (`addMouseMotion`, window pixels, right and down positive)
// and is published at the start of the next frame as "Mouse X"/"Mouse Y"; 0 in a frame without.
// Focus loss (`focusLost`) lets go of every held key and puts every pad at rest: a key held
// while the window lost focus is not held for ever.
//
// Recording. With a recorder set (`setRecorder`: --record), what the player's devices did is
// handed to it as it reaches this module, between frames, so each item belongs to the next
// frame: keys fed through Input::internal::setKey (the window's keys; keys a pad maps to are
// not, the pad is), a pad's buttons and axes as they change, mouse motion as published,
// focus loss, and pointer presses, moves while held and releases (the canvas reports those,
// canvas.h, in reference-canvas coordinates).
//
// Devices. The module remembers which kind of device the player used last (`lastDevice`): a
// key press (the window, an input script), a pad button or a stick pushed past half-way, a
// touch on the screen (SDL's finger events; the mouse is not a touch). The HUD shows its
// touch controls by it (game/hud/gt_touch_controls.h).
//
// Consuming. `consumeKeyDown(name)` makes `keyDown(name)` false for the rest of the frame: the
// focus navigation (platform/ui/focus.h) takes a press of Return or Esc before the behaviours'
// update, and a behaviour reading the same key must not act on it a second time.
//
// The state belongs to the engine's InputModule; without one (an engine that did not add it, or
// no engine) every key is up and every axis 0.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/engine.h"
#include "platform/input/gamepad.h"

namespace platform {

// One thing a player's device did (what --record writes).
struct DeviceInput {
  enum class Kind : uint8_t { Key, Pointer, PadButton, PadAxis, Mouse, FocusLost } kind;
  std::string_view name;  // Key: key name; Pointer: "down", "move" or "up"; PadButton, PadAxis: input_names.h's
  bool down = false;      // Key, PadButton
  glm::vec2 point{0, 0};  // Pointer: reference-canvas coordinates (canvas.h); Mouse: pixels moved
  float value = 0;        // PadAxis
};
using InputRecorder = std::function<void(const DeviceInput&)>;

class InputModule final : public Module {
 public:
  static constexpr int32_t kScriptPad = -1;
  static constexpr float kMouseScale = 0.1f;  // "Mouse X"/"Mouse Y" a pixel moved

  const char* name() const override { return "input"; }
  void frame(double unscaledDelta) override;

  void setRecorder(InputRecorder recorder) { recorder_ = std::move(recorder); }
  bool recording() const { return static_cast<bool>(recorder_); }
  void record(const DeviceInput& input) const {
    if (recorder_) recorder_(input);
  }

  void setPad(int32_t id, const Input::PadState& state);
  void removePad(int32_t id);
  const Input::PadState* pad(int32_t id) const;
  void addMouseMotion(glm::vec2 pixels) { mouseMotion_ += pixels; }
  void focusLost();

  bool key(std::string_view name) const;
  bool keyDown(std::string_view name) const;
  bool keyUp(std::string_view name) const;
  // Whether the key went down in a frame after `frame` (up to now): what a reader that looks once
  // a drawn frame uses, since a window may run several steps between its draws.
  bool pressedSince(std::string_view name, uint64_t frame) const;
  float axis(std::string_view name) const;
  enum class Device : uint8_t { None, Keyboard, Gamepad, Touch };
  void setKey(std::string_view name, bool down, Device from = Device::Keyboard);
  void consumeKeyDown(std::string_view name);
  void noteDevice(Device device) { lastDevice_ = device; }
  Device lastDevice() const { return lastDevice_; }
  void setAxis(std::string_view name, float value);
  void clearAxis(std::string_view name);
  // A device's contribution to an axis; 0 is "at rest". Storage is made once per name, so a
  // device feeding every frame allocates nothing after its first frame.
  enum class Source { Gamepad, Screen, Mouse };
  void setDeviceAxis(Source source, std::string_view name, float value);
  float deviceAxis(Source source, std::string_view name) const;

  bool cursorLocked = false;
  bool cursorVisible = true;

 private:
  struct KeyState {
    bool down = false;
    uint64_t pressedFrame = 0, releasedFrame = 0;  // the frame that sees the edge
    uint64_t consumedFrame = 0;                     // the frame whose press was taken
  };
  Device lastDevice_ = Device::None;
  std::map<std::string, KeyState, std::less<>> keys_;
  std::map<std::string, float, std::less<>> axes_;
  std::array<std::map<std::string, float, std::less<>>, 3> deviceAxes_;
  struct Pad {
    int32_t id;
    Input::PadState state;
  };
  void publishPads();
  std::vector<Pad> pads_;
  std::array<bool, static_cast<size_t>(Input::PadButton::Count)> padKeysHeld_{};
  glm::vec2 mouseMotion_{0, 0};
  InputRecorder recorder_;
};

namespace Input {

bool getKey(std::string_view name);
bool getKeyDown(std::string_view name);
bool getKeyUp(std::string_view name);
float getAxis(std::string_view name);

void setCursorLocked(bool locked);
bool cursorLocked();
void setCursorVisible(bool visible);
bool cursorVisible();

// Feeding input (the window backend, the scripted-input runner, tests).
// The kind of device used last (InputModule::lastDevice); None without an input module.
InputModule::Device lastDevice();

namespace internal {
void setKey(std::string_view name, bool down);
void setAxis(std::string_view name, float value);
void clearAxis(std::string_view name);
}  // namespace internal

}  // namespace Input
}  // namespace platform
