// The on-foot character's movement: Character_Controller turns two inputs into steps of a
// CharacterController capsule and a walk speed for its animator; cnController feeds it from the
// named axes.
//
// Character_Controller, each physics step (on a node with a CharacterController and, optionally,
// an Animator, both taken from its own node on create):
//   m   = |inputMove| + |inputRotate|            (0.5 and -0.5 make 1: the character walks)
//   vec = forward x m x fixed step x smoothMove / 100
//   simple move (vec as a velocity, gravity added) while `simM`, then the plain move by `vec`
//   while `M`; the animator float "Speed" = clamp(m, 0, 1).
//   With inputMove + inputRotate != 0 the gravity move stays on and the node turns by a fixed
//   fifth of the way per step (a spherical blend) towards the yaw of the on-foot camera (the
//   switchboard's `mainCamera`, its local Y angle; 0 without one): 180 degrees more for
//   backward input, and 90 x inputRotate more (the opposite way when going backwards). With a
//   zero sum the gravity move goes off until there is input again.
//   Walking speed: the plain move covers m x smoothMove / 100 metres per second of game time,
//   the simple move adds a fiftieth of that; the driver prefab's smoothMove 150 walks at about
//   1.5 m/s with one axis at full deflection, about 3 m/s with both.
// cnController, each physics step: inputRotate = axis "Horizontal", inputMove = axis "Vertical"
//   on its node's Character_Controller (found on start); one step of delay at most. While a
//   cut-scene plays (SwitchState::cutScenePlaying) both are 0: the character stands.
//
// A missing CharacterController leaves the character standing (logged once, on create). Main
// thread only; nothing is allocated per step.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/node.h"

namespace platform {
class Animator;
class CharacterController;
}  // namespace platform

class Character_Controller final : public platform::Behaviour {
  BD_TYPE(Character_Controller)
 public:
  platform::Ref<platform::Animator> animator_;
  platform::Ref<platform::CharacterController> controller_;
  glm::vec3 filter2{0.0f};
  float inputMove = 0;    // forward (positive) or backward, -1..1
  float inputRotate = 0;  // turn: negative left, positive right, -1..1
  float smoothMove = 1;   // movement gain, divided by 100
  float smoothRotate = 1;
  bool simM = true;       // the gravity-applying move runs this step
  bool M = true;          // the plain move runs each step
  glm::vec3 vec{0.0f};    // the movement of the last physics step

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  // One physics step of `dt` seconds of game time (fixedUpdate passes the fixed step).
  void step(float dt);

 protected:
  void awake() override;
  void fixedUpdate() override;
};

class cnController final : public platform::Behaviour {
  BD_TYPE(cnController)
 public:
  platform::Ref<Character_Controller> cc;
  void fields(platform::FieldVisitor& v) override { v("cc", cc); }

 protected:
  void start() override;
  void fixedUpdate() override;
};
