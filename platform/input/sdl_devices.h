// The input devices of a window run, read through SDL2: mouse motion, game controllers (with
// hot-plug) and the cursor's lock and visibility.
//
// The window's module adds this module (before itself) and hands it every SDL event it polls
// (`handle`), between frames. What the devices give lands in the engine's InputModule:
//   - mouse motion since the last frame -> "Mouse X" / "Mouse Y" (kMouseScale a pixel, right and
//     up positive), published by the input module at the start of each frame, 0 in a frame
//     without motion;
//   - each game controller (opened when it is plugged in, closed when pulled out, its axes back
//     at rest) -> its whole state to InputModule::setPad, which maps it (gamepad.h) and
//     publishes the axes and keys; with several pads the strongest value wins;
//   - a finger on the screen (SDL_FINGERDOWN) -> the input module's last device is Touch (the
//     press itself reaches the canvas as the mouse event SDL makes of it);
//   - Input::setCursorLocked / setCursorVisible -> SDL's relative mouse mode and cursor, applied
//     at the start of the frame after the change.
// Keys and mouse buttons stay with the window (window.h); `handle` takes only device events.
//
// SDL's game-controller subsystem is started in attach and stopped when the module goes; where
// it cannot start (no joystick support) one info line says so and the mouse still works.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/engine.h"
#include "platform/input/gamepad.h"
#include "platform/input/input.h"

union SDL_Event;
struct _SDL_GameController;

namespace platform {

class InputModule;

class InputDevicesModule final : public Module {
 public:
  static constexpr float kMouseScale = InputModule::kMouseScale;

  InputDevicesModule() = default;
  ~InputDevicesModule() override;
  InputDevicesModule(const InputDevicesModule&) = delete;
  InputDevicesModule& operator=(const InputDevicesModule&) = delete;
  const char* name() const override { return "input devices"; }
  void attach(Engine& engine) override;
  void frame(double unscaledDelta) override;
  void detach(Engine& engine) override;

  // Takes a device event (controller added, removed, axis, button; mouse motion and touches are
  // read and left for others). Returns whether the event was a controller event.
  bool handle(const SDL_Event& event);
  size_t padCount() const { return pads_.size(); }

 private:
  struct Pad {
    int32_t id;  // SDL's instance id
    _SDL_GameController* controller;
    Input::PadState state;
  };
  void closeAll();

  InputModule* input_ = nullptr;
  bool controllers_ = false;  // the subsystem started
  std::vector<Pad> pads_;
  bool cursorLocked_ = false, cursorVisible_ = true;  // as last applied
};

}  // namespace platform
