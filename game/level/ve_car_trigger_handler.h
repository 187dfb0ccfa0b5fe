// VECarTriggerHandler: the behaviour on every driveable vehicle of a level. It reacts to the
// level's tagged trigger volumes (the other collider's node carries the tag, GTConstants):
//
//   "Destination"      raises onCarReached at once; on a vehicle with a BoardingWalk the seated
//                      passengers are hidden and walk out of its opened doors.
//   "PlayerPoint"      the player gets out: switchboard enable(character), then disable(car).
//   "PassengersPoint"  the bus stop: the vehicle's Rigidbody is held kinematic for one second
//                      of scaled time, then the vehicle's own PassengerHandler (else
//                      PassengerHandler::instance) seats the passenger of the level
//                      (passengerForLevel), the group waiting at this stop (the volume's child
//                      "Waiting", when it has one) goes, and the body is let go (also when the
//                      vehicle is put away during the second, so it never comes back stuck).
//                      A level whose `_passengers` is another group (one waiting by the bus for
//                      the player to board on foot) thus still empties the stop it serves.
//                      A vehicle with doors (VehicleDoors) opens them for the stop, and one with
//                      a BoardingWalk has the waiting people walk in: the group's people are
//                      hidden at once as walking figures take their place, and the vehicle is
//                      held until the last is in (at most kBoardingSeconds), then closes its
//                      doors and is let go once they are shut. Without either it is the second.
//   "Parking"          while the vehicle touches a bay it is parked (`parkingFlag`) when its
//                      whole footprint (the solid BoxColliders on its node, seen from above)
//                      lies inside the bay's box and it moves slower than 1.5 km/h; checked on
//                      entry and every fixed step. Becoming parked turns the bay's
//                      SpriteRenderer green and starts a parking attempt: three checks one
//                      second apart (scaled time, so a pause freezes the attempt); when the
//                      vehicle was parked at all three the bay node is deactivated and
//                      onCarReached is raised. No longer parked (a wheel over the line, rolling
//                      on, out of the bay) turns it white and makes the remaining checks of the
//                      attempt fail. Attempts that overlap (out and in again within three
//                      seconds) share parkingTimeCounter and parkingFlag, and each new attempt
//                      sets the counter back to 0. A nose just over the line never parks.
//   "ChangeCar"        the passengers seated here are seated the same way in the level's next
//                      vehicle (PassengerHandler::seatAs), then the level flow changes to it
//                      (gameManager.changeCar).
//
// Seated characters: on start, the handler of the level's first vehicle shows the first
// `_seatedAtStart` of `sittingCharactersInBuggy` (VELevelParameters) and hides the others, so
// a pick-up level's bus starts empty; other vehicles keep theirs as the scene has them.
//
// Tests run in that order on one collider, each that matches runs; other tags cause nothing.
// A missing switchboard, bay sprite, body, passenger handler or guide arrow (an `arrow` without
// its ArrowPointing) is one logged error naming the level and field;
// the step it breaks is skipped. `instance` is a Ref to the last created handler (the flow and
// the on-foot handler reach the guide arrow and the seated characters through it), null once
// it is gone. Main thread only; the routines stop when the vehicle is deactivated.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/node.h"

class VELevelParameters;

class VECarTriggerHandler final : public platform::Behaviour {
  BD_TYPE(VECarTriggerHandler)
 public:
  static inline platform::Ref<VECarTriggerHandler> instance;
  // The vehicle reached its destination or finished parking.
  static inline platform::Event<> onCarReached;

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

  static constexpr const char* kStopWaiting = "Waiting";  // a stop's own waiting group
  static constexpr double kBoardingSeconds = 12;  // the longest a stop waits for walking passengers

  platform::Routine WaitForIt(platform::Ref<platform::Node> stop);
  platform::Routine WaitForParking(platform::Ref<platform::Node> bay);

 protected:
  void awake() override;
  void start() override;
  void onTriggerEnter(platform::Collider& other) override;
  void onTriggerExit(platform::Collider& other) override;
  void fixedUpdate() override;
  void onDisable() override;

 private:
  bool parksIn(const platform::Node& bay) const;
  void updateParking();  // parked or not in the bay touched, the tint and attempts following
  void seatStartingPassengers(VELevelParameters& lvl);
  void handPassengersOn();
  void passengersGetOut();
  void tintBay(platform::Node& bay, const platform::Color& color);
  void setKinematic(bool kinematic);
  int32_t attempts_ = 0;  // parking attempts started, for the dump
  bool holding_ = false;  // a bus stop holds the body kinematic
  platform::Ref<platform::Node> bay_;            // the bay the vehicle touches
  platform::Ref<platform::Node> spritelessBay_;  // the bay last reported without a sprite (once)
};
