// SwitchState: the switchboard between walking and driving, and the cameras that follow it.
//
// The player is either on foot (the character `pCharacter`, its controls `playerKit`, the
// on-foot camera `mainCamera`) or at the wheel of the level's active vehicle (the vehicle UI
// `vehicalCanvas`, the vehicle's VehicleController entered and its own cameras). The switchboard
// decides nothing: the level flow and the trigger handlers call `enable(type)` / `disable(type)`
// at the moments the player gets in or out, when a level starts at the wheel and around
// cut-scenes, and the switchboard turns the nodes of that mode on or off. It is the one owner of
// which mode is on (`mode()`) and of where the player's cameras look (the on-foot camera's
// target, its first look, and the cut-scene hand-over, when a cut-scene's own camera takes the
// screen).
//
//   awake           every `currentCars` entry's VehicleController exits: at scene start no
//                   vehicle is driven and no vehicle camera is on, not even the first leg's.
//   enable(car)     the vehicle UI on; the active vehicle entered (its camera at the current
//                   index shows); its VECarTriggerHandler's boarding marker `carPoint` hidden and
//                   guide `arrow` shown. Other vehicles keep whatever state they had.
//   disable(car)    the vehicle UI off; the active vehicle exited (cameras off, hand brake on);
//                   the vehicle itself stays where it is.
//   enable(character)  `pCharacter` moved to `carPoint`'s position (its rotation kept) and shown
//                   with the controls and the on-foot camera; every other character hidden.
//   disable(character) the character, the on-foot camera and the controls hidden, and every
//                   character of `currentCharacters`.
//   At the wheel, key C (or the driving UI's camera button, through ChangeCamera) moves the
//   driven vehicle's cameras on (VehicleController::ChangeCamera).
//
// The active vehicle is looked up the same way in each operation: the level root
// `gameManager._levelsParms[_selectedLvl]`, its VELevelParameters record `_activeVehicleIndex`,
// that record's `_carGMIndex` into `currentCars`. A lookup that finds nothing logs one error
// naming the missing step and skips the vehicle's part of the operation; on start the selected
// level's data is checked once against `currentCars` (level_data::checkVehicles), so a bad
// record is reported when the scene loads, not first when the player gets in.
//
// Hand-over hooks: camera behaviours plug in by subscribing to `onHandover`, raised after each
// change with what changed and the node concerned (the vehicle entered or left, the character
// the on-foot camera follows); the vehicle camera follows the vehicle entered.
//
// One per Gameplay scene; `instance` is a Ref to the latest one created (null once it is gone).
// Missing optional nodes skip their step. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/node.h"

class GTGamePlayManager;

namespace platform {
class VehicleController;
}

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

  // At the wheel, the driven vehicle's cameras move on (key C and the driving UI's camera
  // button); on foot it does nothing.
  void ChangeCamera();

  // The vehicle the operations act on, or null (with one logged error naming what is missing).
  platform::Node* activeVehicle() const;

  // The vehicle the player is at the wheel of (entered by enable(car)), or null.
  platform::VehicleController* drivenVehicle() const;

  // The mode last enabled and not disabled since; -1 when none.
  int32_t mode() const { return mode_; }
  bool atTheWheel() const { return mode_ == static_cast<int32_t>(type::car); }
  bool cutScenePlaying() const { return cutScene_; }

  platform::Event<Handover, platform::Node*> onHandover;

 protected:
  void awake() override;
  void start() override;
  void update() override;

 private:
  void handOver(Handover what, platform::Node* node) { onHandover.raise(what, node); }
  // The VehicleController of `vehicle`, or null (a stand-in body, reported on start when listed).
  static platform::VehicleController* controllerOf(platform::Node& vehicle);
  int32_t mode_ = -1;
  platform::Ref<platform::VehicleController> driven_;  // entered by enable(car), until disable(car)
  bool cutScene_ = false;
};
