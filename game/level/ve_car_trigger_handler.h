// VECarTriggerHandler: the behaviour on every driveable vehicle of a level. It reacts to the
// level's tagged trigger volumes (the other collider's node carries the tag, GTConstants):
//
//   "Destination"      raises onCarReached at once.
//   "PlayerPoint"      the player gets out: switchboard enable(character), then disable(car).
//   "PassengersPoint"  the bus stop: the vehicle's Rigidbody is held kinematic for one second
//                      of scaled time, then onBusStop(passenger) chooses who sits in the bus
//                      (passengerForLevel) and the body is let go (also when the vehicle is
//                      put away during the second, so it never comes back stuck).
//   "Parking"          the bay's SpriteRenderer turns green and a parking attempt starts: three
//                      checks one second apart (scaled time, so a pause freezes the attempt);
//                      when the vehicle was inside at all three the bay node is deactivated
//                      and onCarReached is raised. Leaving the bay turns it white and makes the
//                      remaining checks of the attempt fail. Attempts that overlap (out and in
//                      again within three seconds) share parkingTimeCounter and parkingFlag,
//                      and each new attempt sets the counter back to 0.
//   "ChangeCar"        the level flow changes to the next vehicle (gameManager.changeCar).
//
// Tests run in that order on one collider, each that matches runs; other tags cause nothing.
// A missing switchboard, bay sprite or body is one logged error naming the level and field;
// the step it breaks is skipped. `instance` is a Ref to the last created handler (the flow and
// the on-foot handler reach the guide arrow and the seated characters through it), null once
// it is gone. Main thread only; the routines stop when the vehicle is deactivated.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/node.h"

class VECarTriggerHandler final : public platform::Behaviour {
  BD_TYPE(VECarTriggerHandler)
 public:
  static inline platform::Ref<VECarTriggerHandler> instance;
  // The vehicle reached its destination or finished parking.
  static inline platform::Event<> onCarReached;
  // The vehicle stood its second at a bus stop; the argument is the seated passenger to show.
  static inline platform::Event<int32_t> onBusStop;

  platform::Ref<platform::Node> driver;  // may be empty
  platform::Ref<platform::Node> arrow;
  platform::Ref<platform::Node> carPoint;
  std::vector<platform::Ref<platform::Node>> sittingCharactersInBuggy;  // at least three
  int32_t parkingTimeCounter = 0;
  bool parkingFlag = false;

  // The seated passenger a bus stop shows in the level with index `levelIndex`.
  static int32_t passengerForLevel(int32_t levelIndex);

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  platform::Routine WaitForIt();
  platform::Routine WaitForParking(platform::Ref<platform::Node> bay);

 protected:
  void awake() override;
  void start() override;
  void onTriggerEnter(platform::Collider& other) override;
  void onTriggerExit(platform::Collider& other) override;
  void onDisable() override;

 private:
  void tintBay(platform::Node& bay, const platform::Color& color);
  void setKinematic(bool kinematic);
  int32_t attempts_ = 0;  // parking attempts started, for the dump
  bool holding_ = false;  // a bus stop holds the body kinematic
  platform::Ref<platform::Node> spritelessBay_;  // the bay last reported without a sprite (once)
};
