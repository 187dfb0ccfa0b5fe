/*
 * Pulls the mount in along its arm by the fraction the line of sight leaves clear. Each frame
 * starts again from the pose saved in awake, so no error builds up.
 */
#include "game/cameras/camera_mount.h"

#include <algorithm>

#include <glm/geometric.hpp>

void CameraMount::fields(platform::FieldVisitor& v) {
  v("pivot", pivot);
  v("lineOfSightMask", lineOfSightMask);
  v("margin", margin);
}

void CameraMount::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("home", home_);
}

void CameraMount::awake() { home_ = node()->localPosition(); }

void CameraMount::lateUpdate() {
  platform::Node& mount = *node();
  const platform::Node* parent = mount.parent();
  const glm::vec3 arm = home_ - pivot;
  const float length = glm::length(arm);
  if (!parent || length < 1e-4f) return;
  const glm::mat4 toWorld = parent->localToWorld();
  const glm::vec3 origin(toWorld * glm::vec4(pivot, 1.0f));
  const glm::vec3 out(toWorld * glm::vec4(home_, 1.0f));
  const float worldLength = glm::length(out - origin);
  if (worldLength < 1e-4f) return;
  const float clear = lineOfSight.clearDistance(origin, (out - origin) / worldLength, worldLength, lineOfSightMask);
  // The fraction of the world length fits the local arm too, whatever the parent's scale. Over 5
  // units, a hit at 3 with margin 0.4 gives 0.52.
  const float reach = clear >= worldLength ? 1.0f : std::max(clear - margin, 0.0f) / worldLength;
  mount.setLocalPosition(pivot + arm * reach);
}
