// VEPlayerTriggerHandler: the behaviour on a level's on-foot character. It reacts to the tagged
// volumes the character walks into (the other collider's node carries the tag, GTConstants):
//
//   "Destination"               raises onPlayerRached, then hides the first three seated
//                               characters of VECarTriggerHandler::instance.
//   "CarPoint"                  boarding: the purchase sound; the level's boarding marker hidden
//                               and the guide arrow shown; the footprints swapped (the player's
//                               hidden, the vehicle's shown); the destination shown; the player
//                               at the wheel (switchboard enable(car), then disable(character));
//                               the current vehicle's driver and (PassengerHandler) seated
//                               passengers shown; the boarding volume hidden.
//   "PlayIntermediateCutScene"  the purchase sound; the volume hidden; onIntermediateCutScene
//                               raised (the flow plays the cut-scene and then seats the player);
//                               the boarding marker hidden, footprints swapped, destination shown.
//
// The tests run in that order on one collider; other tags cause nothing. The level is
// VELevelParameters::instance and the current vehicle its record `_activeVehicleIndex`. Each
// volume hides itself when used, so it acts once per level. Optional level fields that are
// empty skip their step; required ones that are missing log one error naming the level and
// field. No state of its own. Main thread only.
//
// CutSceneEnemyTriggerHandler: on a cut-scene actor, which walks by its NavMeshAgent (WalkToAPoint
// or a script setting its destination). Entering a "PlayAnimation" volume stops the agent and plays
// the animator state `_Animation` (every time; an empty name plays nothing).
#pragma once

#include <string>

#include "platform/core/event.h"
#include "platform/core/node.h"

namespace platform {
class Animator;
}

class VEPlayerTriggerHandler final : public platform::Behaviour {
  BD_TYPE(VEPlayerTriggerHandler)
 public:
  // The character reached the on-foot destination. (The misspelt name is the one the level data uses.)
  static inline platform::Event<> onPlayerRached;
  // The character reached the point that starts the intermediate cut-scene.
  static inline platform::Event<> onIntermediateCutScene;

 protected:
  void start() override;
  void onTriggerEnter(platform::Collider& other) override;

 private:
  void arriveOnFoot();
  void board(platform::Node& volume);
  void startIntermediateCutScene(platform::Node& volume);
};

class CutSceneEnemyTriggerHandler final : public platform::Behaviour {
  BD_TYPE(CutSceneEnemyTriggerHandler)
 public:
  platform::Ref<platform::Animator> _Anim;  // taken from its own node on create
  std::string _Animation;

  void fields(platform::FieldVisitor& v) override { v("_Animation", _Animation); }
  void inspect(platform::FieldVisitor& v) override;

 protected:
  void awake() override;
  void onTriggerEnter(platform::Collider& other) override;
};
