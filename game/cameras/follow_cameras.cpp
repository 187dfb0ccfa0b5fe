/*
 * Places camera nodes from a target's position, mostly in lateUpdate so that the target's own
 * update for the frame has already run. smoothFollowPosition gets its target from SwitchState and
 * sends every placement through follow(), whose blend decides between a snap (1) and a lag.
 * wallDetcZ asks LineOfSight for its room before gliding.
 */
#include "game/cameras/follow_cameras.h"

#include "game/cameras/camera_math.h"
#include "game/cameras/look_camera.h"
#include "platform/core/time.h"

void smoothFollowPosition::fields(platform::FieldVisitor& v) {
  v("target", target);
  v("distance", distance);
  v("height", height);
  v("heightDamping", heightDamping);
}

void smoothFollowPosition::start() {
  auto* sw = SwitchState::instance.get();
  if (!sw) return;
  // A target that is already set is kept and not snapped to, but later hand-overs still replace
  // it.
  if (!target && sw->pCharacter) {
    target = sw->pCharacter;
    follow(1.0f);
  }
  handover_ = sw->onHandover.connect(this, &smoothFollowPosition::handedOver);
}

void smoothFollowPosition::handedOver(SwitchState::Handover what, platform::Node* character) {
  if (!character) return;
  if (what == SwitchState::Handover::FollowCharacter) {
    target = character;
    follow(1.0f);
  } else if (what == SwitchState::Handover::FirstLook) {
    // Placement uses the current target, not the character passed in; SetCameraFirstLook reads the
    // same field.
    follow(1.0f);  // the character was just placed
    if (auto* look = getComponent<SmoothMouseLook>()) look->SetCameraFirstLook();
  }
}

void smoothFollowPosition::lateUpdate() {
  follow(heightDamping * static_cast<float>(platform::Time::deltaTime()));
}

void smoothFollowPosition::follow(float blend) {
  const platform::Node* followed = target.get();
  if (!followed) return;
  const glm::vec3 at = followed->position();
  glm::vec3 placed = at - glm::vec3(0, 0, distance);
  // Only the height lags: heightDamping 3 at dt 0.02 closes 6% of the gap, while X and Z are exact
  // every frame.
  placed.y = camera_math::lerpClamped(node()->position().y, at.y + height, blend);
  node()->setPosition(placed);
}

void CameraScript::update() {
  if (const platform::Node* looked = target.get()) node()->lookAt(looked->position());
}

void wallDetcZ::fields(platform::FieldVisitor& v) {
  v("pivot", pivot);
  v("target", target);
  v("distance", distance);
  v("lineOfSightMask", lineOfSightMask);
  v("smooth", smooth);
}

void wallDetcZ::start() { target = node()->parent(); }

void wallDetcZ::lateUpdate() {
  const platform::Node* from = target.get();
  if (!from) return;
  platform::Node& arm = *node();
  const glm::vec3 origin = from->position();
  const glm::vec3 back = arm.rotation() * glm::vec3(0, 0, -1);
  // The ray starts at the parent, not at the arm, so a wall between the two is found.
  const glm::vec3 wanted = origin + back * lineOfSight.clearDistance(origin, back, distance, lineOfSightMask);
  const auto dt = static_cast<float>(platform::Time::deltaTime());
  // With smooth 10, dt 0.02 covers a fifth of the way; from dt 0.1 the clamp lands it on the
  // point.
  arm.setPosition(camera_math::lerpClamped(arm.position(), wanted, smooth * dt));
}
