// On-screen controls: a joystick and pedals drawn on a canvas that give the named axes (input.h)
// to the mouse and to touch alike, through the canvas's pointer phase (canvas.h): a press that
// lands on the control (or on a child of it) grabs the pointer, the pointer's moves while held
// drive it wherever they go, and the release lets go. Whatever covers the control takes the
// press instead, as it does for buttons. Touch reaches the canvas as SDL's mouse events.
//
// - OnScreenStick: the axes `axisX` / `axisY` ("Horizontal" / "Vertical", or "Joystick Look X" /
//   "Joystick Look Y" for a look stick) follow the pointer's offset from the centre of the
//   stick's rectangle, divided by `radius` (reference pixels; 0: half the rectangle's smaller
//   side), kept inside the unit circle; back to 0 on release.
// - OnScreenPedal: while held, `axis` is `value` (+1 an accelerator, -1 a brake); 0 on release.
// A control that is disabled or hidden while held lets go (its axes return to 0). The values go
// to the input module as the "screen" device (InputModule::Source::Screen), so a held key or a
// gamepad still works beside them. Main thread only.
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "platform/core/node.h"
#include "platform/ui/ui.h"

namespace platform {

// A component the canvas hands a held pointer to (instead of clicking a button).
class PointerReceiver : public Behaviour {
 public:
  // `rect` is the receiver's own rectangle from the frame's layout (screen pixels).
  virtual void pointerDown(glm::vec2 point, const Rect& rect) = 0;
  virtual void pointerDrag(glm::vec2 point) = 0;
  virtual void pointerUp() = 0;
};

class OnScreenStick final : public PointerReceiver {
  BD_TYPE(OnScreenStick)
 public:
  std::string axisX = "Horizontal";
  std::string axisY = "Vertical";
  float radius = 0;  // reference pixels; 0: half the rectangle's smaller side

  void pointerDown(glm::vec2 point, const Rect& rect) override;
  void pointerDrag(glm::vec2 point) override;
  void pointerUp() override;
  glm::vec2 value() const { return value_; }

  void fields(FieldVisitor& v) override {
    v("axisX", axisX);
    v("axisY", axisY);
    v("radius", radius);
  }
  void inspect(FieldVisitor& v) override {
    fields(v);
    v("value", value_);
  }

 protected:
  void onDisable() override { pointerUp(); }

 private:
  void set(glm::vec2 value);
  glm::vec2 centre_{0, 0};
  float radiusPixels_ = 1;
  glm::vec2 value_{0, 0};
};

class OnScreenPedal final : public PointerReceiver {
  BD_TYPE(OnScreenPedal)
 public:
  std::string axis = "Vertical";
  float value = 1;

  void pointerDown(glm::vec2 point, const Rect& rect) override;
  void pointerDrag(glm::vec2) override {}
  void pointerUp() override;
  bool held() const { return held_; }

  void fields(FieldVisitor& v) override {
    v("axis", axis);
    v("value", value);
  }
  void inspect(FieldVisitor& v) override {
    fields(v);
    v("held", held_);
  }

 protected:
  void onDisable() override { pointerUp(); }

 private:
  bool held_ = false;
};

}  // namespace platform
