// SwitchState: the switchboard between walking and driving, and the cameras that follow it.
//
// The player is either on foot (the character `pCharacter`, its controls `playerKit`, the
// on-foot camera `mainCamera`) or at the wheel of the level's active vehicle (the vehicle UI
// `vehicalCanvas` and the vehicle's own cameras). The switchboard decides nothing: the level
// flow and the trigger handlers call `enable(type)` / `disable(type)` at the moments the player
// gets in or out, when a level starts at the wheel and around cut-scenes, and the switchboard
// turns the nodes of that mode on or off. It is the one owner of which mode is on (`mode()`) and
// of where the player's cameras look (the on-foot camera's target, its first look, and the
// cut-scene hand-over, when a cut-scene's own camera takes the screen).
//
// The active vehicle is looked up the same way in each operation: the level root
// `gameManager._levelsParms[_selectedLvl]`, its VELevelParameters record `_activeVehicleIndex`,
// that record's `_carGMIndex` into `currentCars`. A lookup that finds nothing logs one error
// naming the missing step and skips the vehicle's part of the operation.
//
// Hand-over hooks: the vehicle controller and the camera behaviours plug in by subscribing to
// `onHandover`, raised after each change with what changed and the node concerned (the vehicle
// entered or left, the character the on-foot camera follows). Today nothing drives a vehicle:
// the switchboard holds the mode and raises the hooks.
//
// One per Gameplay scene; `instance` is a Ref to the latest one created (null once it is gone).
// Missing optional nodes skip their step. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/node.h"

class GTGamePlayManager;

class SwitchState final : public platform::Behaviour {
  BD_TYPE(SwitchState)
 public:
  enum class type : int32_t { car = 0, character = 1 };

  enum class Handover : int32_t {
    EnterVehicle,     // the player took the wheel of the node (the active vehicle)
    ExitVehicle,      // the player left the node (the vehicle stays where it is)
    FollowCharacter,  // the on-foot camera follows the node
    FirstLook,        // the on-foot camera takes its first look at the node
    CutSceneCamera,   // a cut-scene's camera takes the screen; the on-foot camera is off
  };

  static inline platform::Ref<SwitchState> instance;

  platform::Ref<GTGamePlayManager> gameManager;
  platform::Ref<platform::Node> mainCamera;   // the on-foot camera
  platform::Ref<platform::Node> rccCamera;    // a vehicle camera; no operation here touches it
  platform::Ref<platform::Node> carPoint;     // where the character reappears on leaving a vehicle
  platform::Ref<platform::Node> rccCanvas;    // the vehicle-controls canvas (the HUD's car tutorial hides it)
  platform::Ref<platform::Node> playerKit;    // the on-foot controls
  platform::Ref<platform::Node> vehicalCanvas;
  std::vector<platform::Ref<platform::Node>> currentCharacters;
  std::vector<platform::Ref<platform::Node>> currentCars;  // indexed by a record's _carGMIndex
  platform::Ref<platform::Node> all_levels;   // child i is the root of level index i
  // Written by code as well: the vehicle of the current leg and the character on foot.
  platform::Ref<platform::Node> car;
  platform::Ref<platform::Node> pCharacter;

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  void enable(type player);
  void disable(type player);

  // The on-foot character the player controls from now on; the on-foot camera follows it.
  void takeCharacter(const platform::Ref<platform::Node>& character);
  // The on-foot camera's first look at the character, once it stands at its start pose.
  void cameraFirstLook();
  // A cut-scene's own camera takes the screen: the on-foot camera goes off until a mode is
  // enabled again.
  void cutSceneCamera();

  // The vehicle the operations act on, or null (with one logged error naming what is missing).
  platform::Node* activeVehicle() const;

  // The mode last enabled and not disabled since; -1 when none.
  int32_t mode() const { return mode_; }
  bool atTheWheel() const { return mode_ == static_cast<int32_t>(type::car); }
  bool cutScenePlaying() const { return cutScene_; }

  platform::Event<Handover, platform::Node*> onHandover;

 protected:
  void awake() override;

 private:
  void handOver(Handover what, platform::Node* node) { onHandover.raise(what, node); }
  int32_t mode_ = -1;
  bool cutScene_ = false;
};
