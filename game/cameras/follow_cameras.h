// Three small camera helpers, each moving its own node:
//
// smoothFollowPosition (after each frame, while `target` exists): stands the node `distance`
//   behind the target along the world's -Z (whatever the target's heading: the rig's turning
//   is the look camera's job), and follows the target's height + `height` with a lag: the new
//   Y is a blend from the node's own Y by `heightDamping` x dt per frame (0 never moves it).
//   It follows the switchboard's on-foot character: on start the one the switchboard has, and
//   each one handed over after (FollowCharacter), placed at once so the view never glides in
//   from where the rig stood; a FirstLook hand-over turns the rig's SmoothMouseLook to the
//   character's heading.
// CameraScript (each frame, while `target` exists): looks at the target, world up.
// wallDetcZ: a camera arm under a pivot (its parent, taken on start as `target`). After each
//   frame it glides, at `smooth` x dt of the remaining way per frame, to the point behind the
//   pivot along the node's own backward direction, `distance` away or pulled in to where a wall
//   on a layer of `lineOfSightMask` blocks the view.
#pragma once

#include <cstdint>

#include "game/cameras/line_of_sight.h"
#include "game/world/switch_state.h"
#include "platform/core/event.h"
#include "platform/core/node.h"

class smoothFollowPosition final : public platform::Behaviour {
  BD_TYPE(smoothFollowPosition)
 public:
  platform::Ref<platform::Node> target;
  float distance = 10.0f;
  float height = 5.0f;
  float heightDamping = 0.0f;
  void fields(platform::FieldVisitor& v) override;

 protected:
  void start() override;
  void lateUpdate() override;

 private:
  void handedOver(SwitchState::Handover what, platform::Node* character);
  void follow(float blend);
  platform::Connection handover_;
};

class CameraScript final : public platform::Behaviour {
  BD_TYPE(CameraScript)
 public:
  platform::Ref<platform::Node> target;
  void fields(platform::FieldVisitor& v) override { v("target", target); }

 protected:
  void update() override;
};

class wallDetcZ final : public platform::Behaviour {
  BD_TYPE(wallDetcZ)
 public:
  glm::vec3 pivot{0.0f, 0.0f, -2.0f};  // kept for the editor; the arm hangs from `target`
  platform::Ref<platform::Node> target;
  float distance = 5.0f;
  int32_t lineOfSightMask = 0;
  float smooth = 10.0f;
  LineOfSight lineOfSight;
  void fields(platform::FieldVisitor& v) override;

 protected:
  void start() override;
  void lateUpdate() override;
};
