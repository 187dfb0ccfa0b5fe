/*
 * Splits two input axes into a distance and a heading: their magnitudes set how far the capsule
 * moves along its present facing, while their signs only choose which way it turns. cnController
 * writes the inputs and Character_Controller::step() consumes them, keeping the last values until
 * they are written again.
 */
#include "game/world/character_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "game/world/switch_state.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"

namespace {
// Each step leaves 0.8 of the remaining angle, so about a tenth is left after ten steps. The rate
// follows the number of steps, not dt.
constexpr float kTurnBlend = 0.2f;  // of the way to the target heading, per physics step

// The yaw the character turns towards: the on-foot camera's, the way the player looks.
float cameraYaw() {
  auto* sw = SwitchState::instance.get();
  const platform::Node* camera = sw ? sw->mainCamera.get() : nullptr;
  return camera ? camera->localEulerAngles().y : 0.0f;
}
}  // namespace

void Character_Controller::fields(platform::FieldVisitor& v) {
  v("inputMove", inputMove);
  v("inputRotate", inputRotate);
  v("smoothMove", smoothMove);
  v("smoothRotate", smoothRotate);
  v("simM", simM);
  v("M", M);
}

void Character_Controller::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("filter2", filter2);
  v("vec", vec);
}

void Character_Controller::awake() {
  platform::Node* n = node();
  animator_ = n->getComponent<platform::Animator>();
  controller_ = n->getComponent<platform::CharacterController>();
  filter2 = glm::vec3(0.0f);
  if (!controller_) platform::log::error(describe() + ": no CharacterController on its node: the character can't move");
}

void Character_Controller::fixedUpdate() { step(static_cast<float>(platform::Time::fixedDeltaTime())); }

void Character_Controller::step(float dt) {
  platform::Node* n = node();
  const float m = std::abs(inputMove) + std::abs(inputRotate);
  // Uses the facing from before this step's turn. With one full axis, smoothMove 150 and a 0.02 s
  // step, the length is 0.03 m; it is not negative for backward input, which turns the character
  // round instead.
  vec = n->forward() * m * dt * (smoothMove / 100.0f);
  if (auto* cc = controller_.get()) {
    if (simM) cc->SimpleMove(vec);
    if (M) cc->Move(vec);
  }
  if (auto* animator = animator_.get()) animator->SetFloat("Speed", std::abs(std::clamp(m, 0.0f, 1.0f)));

  // Equal and opposite inputs also end here: the character has already moved, but keeps its
  // heading.
  if (inputMove + inputRotate == 0.0f) {
    simM = false;  // no gravity-applying move while there is no input
    return;
  }
  simM = true;
  glm::vec3 target(0.0f, cameraYaw(), 0.0f);
  float sign = 1.0f;
  if (inputMove < 0) {
    target.y += 180.0f;
    sign = -1.0f;
  }
  // Backward with inputRotate 0.5 gives 180 - 45 = 135 degrees, behind and to the right of the
  // camera; without the sign it would be 225, to the left.
  if (inputRotate != 0) target.y += 90.0f * inputRotate * sign;
  n->setRotation(glm::slerp(n->rotation(), platform::eulerToQuat(target), kTurnBlend));
}

void cnController::start() {
  cc = node()->getComponent<Character_Controller>();
  if (!cc) platform::log::error(describe() + ": no Character_Controller on its node: the axes move nothing");
}

void cnController::fixedUpdate() {
  auto* c = cc.get();
  if (!c) return;
  // While a cut-scene plays the player watches: the character takes no input.
  const auto* sw = SwitchState::instance.get();
  // Zeros are written rather than the update skipped, because the last inputs would otherwise keep
  // the character walking.
  const bool watching = sw && sw->cutScenePlaying();
  c->inputRotate = watching ? 0.0f : platform::Input::getAxis("Horizontal");
  c->inputMove = watching ? 0.0f : platform::Input::getAxis("Vertical");
}
