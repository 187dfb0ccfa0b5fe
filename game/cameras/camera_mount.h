// CameraMount: keeps a camera mounted on a vehicle out of the scenery.
//
// The mount is a camera node below the vehicle (its Cameras group); the pose the scene data
// gives it is where it stands in the open. After each frame the mount stands on the line from
// `pivot` (a point in its parent's space, over the vehicle's roof: the view is taken over the
// vehicle from there) to that pose, as far out as the line of sight allows: where a collider on
// a layer of `lineOfSightMask` (layer 0, the city's, by default) blocks it, the mount stands
// `margin` short of the hit, at once, and goes back out as soon as the view is clear. Its
// rotation stays the scene data's. A mount whose pose is the pivot (a cabin view) never moves.
// It stays a child of the vehicle, so the renderer draws it at the vehicle's interpolated pose.
#pragma once

#include <cstdint>

#include "game/cameras/line_of_sight.h"
#include "platform/core/node.h"

class CameraMount final : public platform::Behaviour {
  BD_TYPE(CameraMount)
 public:
  glm::vec3 pivot{0.0f};
  int32_t lineOfSightMask = 1;
  float margin = 0.4f;
  LineOfSight lineOfSight;

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

 protected:
  void awake() override;
  void lateUpdate() override;

 private:
  glm::vec3 home_{0.0f};  // the scene data's local position
};
