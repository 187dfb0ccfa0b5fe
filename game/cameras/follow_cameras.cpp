#include "game/cameras/follow_cameras.h"

#include "game/cameras/camera_math.h"
#include "platform/core/time.h"

void smoothFollowPosition::fields(platform::FieldVisitor& v) {
  v("target", target);
  v("distance", distance);
  v("height", height);
  v("heightDamping", heightDamping);
}

void smoothFollowPosition::lateUpdate() {
  const platform::Node* followed = target.get();
  if (!followed) return;
  const auto dt = static_cast<float>(platform::Time::deltaTime());
  const glm::vec3 at = followed->position();
  glm::vec3 placed = at - glm::vec3(0, 0, distance);
  placed.y = camera_math::lerpClamped(node()->position().y, at.y + height, heightDamping * dt);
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
  const glm::vec3 wanted = origin + back * lineOfSight.clearDistance(origin, back, distance, lineOfSightMask);
  const auto dt = static_cast<float>(platform::Time::deltaTime());
  arm.setPosition(camera_math::lerpClamped(arm.position(), wanted, smooth * dt));
}
