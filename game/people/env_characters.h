// Waypoint pedestrians: the behaviours that make the streets of the gameplay scene look alive.
// Each pedestrian is a node with an Animator and a NavMeshAgent (platform/nav/nav.h); which
// behaviour it carries picks its routine. Nothing calls them in code: they run from the
// lifecycle only. "Arrived" means the straight distance from the node to the waypoint is under
// 1 m. Main thread only; every reference is a Ref, so a waypoint or pedestrian destroyed under
// a behaviour makes it skip the step, never dangle.
//
// EnvCharactersScript: on start places `_Characters[i]` at the pose of `_Positions[i]` (a
//   character with an enabled agent is warped there, so the crowd takes the new place).
//   A character without a marker is one logged error and stays where it is.
//
// EnvironmentCharactersBehaviourScript: one of three kinds (`currentType`):
//   type1  loop walker: walks the children of `pointz`'s child `charNo` in child order, from
//          waypoint 0 (where it is snapped at start: agent disabled, node moved, agent enabled)
//          towards `index` (1), then index+1 ... wrapping to 0 after the last. The destination
//          is re-sent every frame (cheap: the agent only re-plans when it changes).
//   type2  watcher: never walks and never builds its waypoint list. Each frame it casts a ray
//          from `eyeSightObject` along its forward, `rayLength` long, against the layers of
//          `myLayer`, triggers included; a hit on a collider tagged "EnvCharacters" plays the
//          state named after `secondAnimation` (every frame while seen: Play is idempotent).
//   type3  a loop walker that, entering a trigger tagged "PlayAnimation", plays the state named
//          after `thirdAnimation` and sets its agent's speed to 0: it stays there for good.
//   Start waits 0.01 s of scaled time before fetching the animator and agent. A missing
//   waypoint group logs "not found!" and the pedestrian does not walk; a missing waypoint at
//   `index` skips the frame. `firstAnimation` and `distance` are kept as data; nothing reads them.
//   The animator must have states named "walk_fwd", "lookingdown", "talking" and "idle".
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/node.h"
#include "platform/physics/physics.h"

namespace platform {
class Animator;
namespace nav {
class NavMeshAgent;
}
}  // namespace platform

class EnvCharactersScript final : public platform::Behaviour {
  BD_TYPE(EnvCharactersScript)
 public:
  std::vector<platform::Ref<platform::Node>> _Characters;
  std::vector<platform::Ref<platform::Node>> _Positions;  // same order, at least as long

  void fields(platform::FieldVisitor& v) override {
    v("_Characters", _Characters);
    v("_Positions", _Positions);
  }

 protected:
  void start() override;
};

class EnvironmentCharactersBehaviourScript final : public platform::Behaviour {
  BD_TYPE(EnvironmentCharactersBehaviourScript)
 public:
  enum PlayerType : int32_t { type1 = 0, type2 = 1, type3 = 2 };
  enum AnimationName : int32_t { walk_fwd = 0, lookingdown = 1, talking = 2, idle = 3 };
  // The animator state an AnimationName plays; "" for a value outside the enumeration.
  static const char* stateName(int32_t animation);

  platform::Ref<platform::nav::NavMeshAgent> agent;  // found on start
  platform::Ref<platform::Animator> anim;            // found on start
  PlayerType currentType = type1;
  AnimationName firstAnimation = walk_fwd;
  AnimationName secondAnimation = walk_fwd;
  AnimationName thirdAnimation = walk_fwd;
  bool DontStart = true;
  int32_t index = 1;
  std::vector<platform::Ref<platform::Node>> walkingPoints;  // built on start
  bool walkingPointsBuilt = false;
  platform::Ref<platform::Node> pointz;
  int32_t charNo = 0;
  float distance = 0;
  platform::Ref<platform::Node> eyeSightObject;
  std::optional<platform::RaycastHit> vision;
  float rayLength = 0;
  int32_t myLayer = -1;  // layer mask

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  void Initialize_Pointz();
  void setDestinationIndex();

 protected:
  void start() override;
  void update() override;
  void onTriggerEnter(platform::Collider& other) override;

 private:
  platform::Routine startWalking();
  void walk();
  void watch();
};
