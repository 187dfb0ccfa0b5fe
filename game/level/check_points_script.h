// CheckPointsScript: one checkpoint volume of a route. A route is a chain: each checkpoint names
// the one that follows (`nextCheckPoint`, inactive until this one is passed), the last names
// none. When the player's collider (tag "Player", normally the driven vehicle) enters it:
//
//   1. the purchase sound plays (skipped without a sound manager);
//   2. with `airplaneAnim` set, OnStartAnim is raised (the airport scenery shows the airplane);
//   3. the successor is activated and the guide arrow of the level's current vehicle (record
//      `_activeVehicleIndex` of VELevelParameters::instance, its VECarTriggerHandler.arrow)
//      turns toward it;
//   4. this checkpoint hides itself, so it is passed once.
//
// Only the next checkpoint is active, so driving through one further along does nothing. The
// last checkpoint of a chain names no successor and only hides itself, or names the level's
// destination volume, which it reveals and turns the arrow to. The
// "ChangeCar" volume carries one too: after the vehicle change the level flow points the new
// vehicle's arrow at its successor.
//
// Bad chains are logged once, when the first active checkpoint of a chain starts: a successor
// without a CheckPointsScript (unless it is the volume that ends the level, tagged
// "Destination" or "Parking") or without a trigger collider (the route stops there), or a chain
// that loops (the looping link is cut). Each error names the level and the field; play goes on.
//
// OnStartAnim is static, so it lives for the process; subscribers add on enable and remove on
// disable. Main thread only.
#pragma once

#include "platform/core/event.h"
#include "platform/core/node.h"

class CheckPointsScript final : public platform::Behaviour {
  BD_TYPE(CheckPointsScript)
 public:
  static inline platform::Event<> OnStartAnim;

  platform::Ref<platform::Node> nextCheckPoint;  // may be empty: the last of its chain
  bool airplaneAnim = false;

  void fields(platform::FieldVisitor& v) override {
    v("nextCheckPoint", nextCheckPoint);
    v("airplaneAnim", airplaneAnim);
  }

 protected:
  void start() override;
  void onTriggerEnter(platform::Collider& other) override;

 private:
  void checkChain();
  void pointCurrentArrow();
  bool checked_ = false;  // this link was checked by its chain's head
};
