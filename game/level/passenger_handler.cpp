/*
 * Shows and hides the figures seated in a vehicle by switching their nodes on and off.
 * SetPassengers and SetPassengers1 both go through board, which swaps the level's waiting group
 * for the seated one, and then hide the seats that should be empty. Those calls only ever hide
 * single seats; seatAs is the one that can switch a seat on.
 */
#include "game/level/passenger_handler.h"

#include <string>

#include "game/level/level_data_errors.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "platform/core/log.h"

void PassengerHandler::start() {
  instance = this;
  if (!passengers) level_data::error(*this, "passengers", "not set: the seated passengers can't be shown");
  if (passengersArray.size() < static_cast<size_t>(kSeats))
    level_data::error(*this, "passengersArray",
                      "holds " + std::to_string(passengersArray.size()) + "; the seats need " + std::to_string(kSeats));
  for (size_t i = 0; i < passengersArray.size(); ++i)
    if (!passengersArray[i])
      level_data::error(*this, "passengersArray", "entry " + std::to_string(i) + " is empty");
}

// Returns false before touching any node, so the callers leave the seats as they are. An empty
// `passengers` is no failure: the waiting group is still hidden and the result is true.
bool PassengerHandler::board() {
  VELevelParameters* level = VELevelParameters::instance.get();
  if (!level || !level->_passengers) return false;
  if (auto* seated = passengers.get()) seated->setActive(true);
  level->_passengers->setActive(false);
  return true;
}

void PassengerHandler::SetPassengers() {
  const VELevelParameters* level = VELevelParameters::instance.get();
  if (!level || !level->_havePassengers) return;
  if (!board()) return;
  if (GTSessionManager::_selectedLvl() == kTwoPassengerLevel) RemovePassengers(1, 2);
}

void PassengerHandler::SetPassengers1(int32_t p_no) {
  if (!board()) return;
  // A bad number is reported but the loop still runs. For 2 it hides seats 0, 1 and 3; for 5 no
  // seat matches and all four are hidden.
  if (p_no < 0 || p_no >= kSeats || static_cast<size_t>(p_no) >= passengersArray.size())
    level_data::error(*this, "passengersArray",
                      "has no seated passenger " + std::to_string(p_no) + " for the bus stop: every seat stays empty");
  for (int32_t i = 0; i < kSeats; ++i)
    if (i != p_no) hideSeat(i);
}

void PassengerHandler::RemovePassengers(int32_t p1_no, int32_t p2_no) {
  for (int32_t i = 0; i < kSeats; ++i) {
    if (i == p1_no || i == p2_no) continue;
    platform::log::info(describe() + ": seated passenger " + std::to_string(i) + " hidden");
    hideSeat(i);
  }
}

void PassengerHandler::hideSeat(int32_t i) {
  // A short array was reported on start; the seats it lacks are already empty.
  if (i < 0 || static_cast<size_t>(i) >= passengersArray.size()) return;
  if (auto* seat = passengersArray[static_cast<size_t>(i)].get()) seat->setActive(false);
}

void PassengerHandler::seatAs(const PassengerHandler& other) {
  const platform::Node* group = other.passengers.get();
  // Copies each node's own active flag, so the seating carries over even while a parent of the
  // other group is hidden. A group or seat the other vehicle lacks counts as hidden.
  if (auto* seated = passengers.get()) seated->setActive(group && group->activeSelf());
  for (size_t i = 0; i < passengersArray.size(); ++i) {
    const platform::Node* theirs = i < other.passengersArray.size() ? other.passengersArray[i].get() : nullptr;
    if (auto* seat = passengersArray[i].get()) seat->setActive(theirs && theirs->activeSelf());
  }
}
