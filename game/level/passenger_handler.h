// PassengerHandler: on a vehicle, the passengers seated inside it. `passengers` is the seated
// group (hidden until they board), `passengersArray` the seated passengers 0 to 3. Showing them
// also hides the group waiting at the stop (VELevelParameters::instance->_passengers):
//
//   SetPassengers()        boarding on foot: nothing unless the level has waiting passengers
//                          and `_havePassengers`; then the group is seated, and in the level
//                          with index 13 only passengers 1 and 2 stay.
//   SetPassengers1(p_no)   the bus stop: nothing unless the level has waiting passengers; then
//                          the group is seated with passenger p_no alone.
//   RemovePassengers(a, b) hides every seated passenger 0 to 3 except a and b.
//   seatAs(other)          seats the same passengers as `other` shows (group and each seat):
//                          they move with the player to the level's next vehicle.
//
// `instance` is a Ref to the last handler that started (the bus stop reaches the passengers
// through it), null once that vehicle is gone. Bad data is logged once on start, naming the
// level and the field (no `passengers`, fewer than four seated passengers or an empty entry);
// the calls then seat what exists. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/node.h"

class PassengerHandler final : public platform::Behaviour {
  BD_TYPE(PassengerHandler)
 public:
  static constexpr int32_t kSeats = 4;
  static constexpr int32_t kTwoPassengerLevel = 13;  // the level that seats only passengers 1 and 2
  static inline platform::Ref<PassengerHandler> instance;

  platform::Ref<platform::Node> passengers;
  std::vector<platform::Ref<platform::Node>> passengersArray;  // at least four

  void SetPassengers();
  void SetPassengers1(int32_t p_no);
  void RemovePassengers(int32_t p1_no, int32_t p2_no);
  void seatAs(const PassengerHandler& other);

  void fields(platform::FieldVisitor& v) override {
    v("passengers", passengers);
    v("passengersArray", passengersArray);
  }

 protected:
  void start() override;

 private:
  // Seats the group and hides the level's waiting one; false when the level has none.
  bool board();
  void hideSeat(int32_t i);
};
