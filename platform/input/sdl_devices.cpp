/*
 * Feeds mouse motion, touches and game controllers from SDL events into the InputModule, and
 * carries the wanted cursor state the other way. attach finds the InputModule and starts SDL's
 * controller subsystem; handle keeps one entry per open controller and passes its whole state on
 * after an event; frame applies the cursor state where it differs from the last one applied.
 * detach and the destructor both call closeAll, whose second run does nothing because the first
 * empties the list and clears the flag.
 */
#include "platform/input/sdl_devices.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace platform {

namespace {
using Input::PadButton;

// SDL's range is lopsided: -32768 / 32767 is just below -1, so the low end is cut to -1, while
// 32767 gives exactly 1.
float stick(Sint16 v) { return std::max(-1.0f, static_cast<float>(v) / 32767.0f); }
float trigger(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, 0.0f, 1.0f); }

// Returns false and leaves out untouched for a button with no PadButton, such as the right
// shoulder, so check the result before reading out.
bool buttonOf(Uint8 sdlButton, PadButton& out) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: out = PadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = PadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpadRight; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LeftShoulder; return true;
    default: return false;
  }
}
}  // namespace

InputDevicesModule::~InputDevicesModule() { closeAll(); }

void InputDevicesModule::attach(Engine& engine) {
  input_ = engine.module<InputModule>();
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    controllers_ = true;
  } else {
    log::info(std::string("input: no game controllers (") + SDL_GetError() + ")");
  }
}

void InputDevicesModule::detach(Engine&) {
  // closeAll needs input_ to take the pads out of the InputModule, so the pointer is cleared only
  // afterwards.
  closeAll();
  input_ = nullptr;
}

void InputDevicesModule::closeAll() {
  for (Pad& p : pads_) {
    SDL_GameControllerClose(p.controller);
    if (input_) input_->removePad(p.id);
  }
  pads_.clear();
  // SDL counts the starts of a subsystem, so this stops it only if attach started it; one stop too
  // many would take it from another user.
  if (controllers_) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllers_ = false;
    // The last SDL user shuts SDL down, as the window does.
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

void InputDevicesModule::frame(double) {
  if (!input_) return;
  // The last applied values stay as they are here, so a pending cursor change goes through once
  // video is running.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  // The lock is remembered only when SDL accepts it, so a refused change is tried again on the
  // next frame.
  if (input_->cursorLocked != cursorLocked_ &&
      SDL_SetRelativeMouseMode(input_->cursorLocked ? SDL_TRUE : SDL_FALSE) == 0)
    cursorLocked_ = input_->cursorLocked;
  if (input_->cursorVisible != cursorVisible_) {
    SDL_ShowCursor(input_->cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    cursorVisible_ = input_->cursorVisible;
  }
}

bool InputDevicesModule::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_FINGERDOWN:
      if (input_) input_->noteDevice(InputModule::Device::Touch);
      return false;  // SDL's mouse events for the same touch reach the canvas
    case SDL_MOUSEMOTION:
      if (input_) input_->addMouseMotion({static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)});
      return false;
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);  // `which` is a device index here
      if (!c) {
        log::info(std::string("input: a game controller could not be opened: ") + SDL_GetError());
        return true;
      }
      const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      // Opening an open controller only raises its reference count, so the close below drops the
      // extra reference and the listed pad stays usable.
      if (std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; })) {
        SDL_GameControllerClose(c);  // already open (SDL reports pads present at start twice)
        return true;
      }
      const char* name = SDL_GameControllerName(c);
      log::info(std::string("input: game controller connected: ") + (name ? name : "unnamed"));
      pads_.push_back({id, c, {}});
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // On removal `which` is the instance id, not a device index, so it compares directly with
      // Pad::id.
      auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == e.cdevice.which; });
      if (it != pads_.end()) {
        SDL_GameControllerClose(it->controller);
        if (input_) input_->removePad(it->id);
        pads_.erase(it);
        log::info("input: game controller disconnected");
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int32_t id = e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which;
      auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
      if (it == pads_.end()) return true;
      // An event carries one axis or button while setPad takes the whole pad, so changes gather in
      // the stored state.
      Input::PadState& s = it->state;
      if (e.type == SDL_CONTROLLERAXISMOTION) {
        switch (e.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX: s.leftX = stick(e.caxis.value); break;
          case SDL_CONTROLLER_AXIS_LEFTY: s.leftY = stick(e.caxis.value); break;
          case SDL_CONTROLLER_AXIS_RIGHTX: s.rightX = stick(e.caxis.value); break;
          case SDL_CONTROLLER_AXIS_RIGHTY: s.rightY = stick(e.caxis.value); break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT: s.leftTrigger = trigger(e.caxis.value); break;
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: s.rightTrigger = trigger(e.caxis.value); break;
          default: break;
        }
      } else if (PadButton b; buttonOf(e.cbutton.button, b)) {
        s[b] = e.type == SDL_CONTROLLERBUTTONDOWN;
      }
      if (input_) input_->setPad(it->id, s);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace platform
