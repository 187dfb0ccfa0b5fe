/*
 * Turns a vehicle's contact with tagged volumes into level events. onTriggerEnter handles most
 * tags on the spot, but a bus stop runs on in the WaitForIt routine and a bay is remembered in
 * bay_ and tested again each fixed step. updateParking acts when the parked state changes and
 * starts WaitForParking, which reads parkingFlag over the next seconds and raises onCarReached if
 * it held. holding_ ties WaitForIt to onDisable, so a vehicle put away during a stop gets its body
 * released.
 */
#include "game/level/ve_car_trigger_handler.h"

#include <algorithm>
#include <cmath>

#include <glm/mat4x4.hpp>

#include "game/level/arrow_pointing.h"
#include "game/level/gt_game_play_manager.h"
#include "game/level/level_data_errors.h"
#include "game/level/passenger_handler.h"
#include "game/people/boarding_walk.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/switch_state.h"
#include "game/world/vehicle_visuals.h"
#include "platform/core/collider.h"
#include "platform/core/time.h"
#include "platform/physics/colliders.h"
#include "platform/render/render_data.h"

namespace {
constexpr platform::Color kBayGreen{0.0f, 1.0f, 2.0f / 255.0f, 1.0f};
constexpr platform::Color kBayWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kParkingChecks = 3;
constexpr float kParkedSpeed = 1.5f / 3.6f;  // m/s: below 1.5 km/h the vehicle has nearly stopped

// Whether the ground footprint of box `size` around `center` in `from`'s space lies inside
// box `bay` (of `bayNode`'s space), seen from above.
bool footprintInside(const platform::Node& from, const glm::vec3& center, const glm::vec3& size,
                     const platform::Node& bayNode, const platform::BoxCollider& bay) {
  // Takes points from the vehicle's space through world space into the bay's, so the comparison
  // below works along the bay's own axes however either node is turned.
  const glm::mat4 toBay = glm::inverse(bayNode.localToWorld()) * from.localToWorld();
  const glm::vec3 half = bay.size * 0.5f;
  for (float sx : {-0.5f, 0.5f})
    for (float sz : {-0.5f, 0.5f}) {
      const glm::vec3 corner(toBay * glm::vec4(center + glm::vec3(sx * size.x, 0, sz * size.z), 1.0f));
      const glm::vec3 d = corner - bay.center;
      // Height is ignored. For a bay 3 wide, half.x is 1.5: the small tolerance lets a corner at
      // 1.5005 pass against rounding, while 1.502 fails. One corner outside settles it, and since
      // the bay is a rectangle, four corners inside mean the whole footprint is.
      if (std::abs(d.x) > half.x + 1e-3f || std::abs(d.z) > half.z + 1e-3f) return false;
    }
  return true;
}
}  // namespace

// Each result lies within the seats 0 to 3 that SetPassengers1 accepts; an index not named here
// gets seat 2.
int32_t VECarTriggerHandler::passengerForLevel(int32_t levelIndex) {
  if (levelIndex == 7 || levelIndex == 9) return 0;
  if (levelIndex == 10) return 3;
  return 2;
}

void VECarTriggerHandler::fields(platform::FieldVisitor& v) {
  v("driver", driver);
  v("arrow", arrow);
  v("carPoint", carPoint);
  v("sittingCharactersInBuggy", sittingCharactersInBuggy);
  v("parkingTimeCounter", parkingTimeCounter);
  v("parkingFlag", parkingFlag);
}

void VECarTriggerHandler::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("parkingAttempts", attempts_);
}

void VECarTriggerHandler::awake() { instance = this; }

void VECarTriggerHandler::start() {
  if (!arrow)
    level_data::error(*this, "arrow", "not set: the guide arrow can't be shown");
  else if (!arrow->getComponent<ArrowPointing>())
    level_data::error(*this, "arrow", arrow->path() + " carries no ArrowPointing: the guide arrow can't turn");
  if (!carPoint) level_data::error(*this, "carPoint", "not set: the boarding marker can't be hidden");
  // The level that starts at the wheel is checked by its vehicle (an on-foot level by its character).
  auto* lvl = VELevelParameters::instance.get();
  if (lvl) seatStartingPassengers(*lvl);
  // A level may hold several vehicles. Only the one `instance` refers to runs the check, so a bad
  // destination is not reported once per vehicle.
  if (instance.get() == this && lvl && lvl->_startFromVehical) level_data::checkDestination(*lvl);
}

void VECarTriggerHandler::onTriggerEnter(platform::Collider& other) {
  platform::Node* volume = other.node();
  if (!volume) return;
  if (volume->compareTag(GTConstants::kTagDestination)) {
    // Runs before the event, so the seated figures have already left their seats when the
    // listeners react.
    passengersGetOut();
    onCarReached.raise();
  }
  if (volume->compareTag(GTConstants::kTagPlayerPoint)) {
    if (auto* sw = SwitchState::instance.get()) {
      sw->enable(SwitchState::type::character);
      sw->disable(SwitchState::type::car);
    } else {
      level_data::error(*this, "PlayerPoint", "no SwitchState in the scene: the player can't get out");
    }
  }
  if (volume->compareTag(GTConstants::kTagPassengersPoint)) startRoutine(WaitForIt(volume));
  if (volume->compareTag(GTConstants::kTagParking)) {
    // Entering another bay replaces the one remembered. The test runs at once here and then from
    // fixedUpdate for as long as bay_ is set.
    bay_ = volume;
    updateParking();
  }
  if (volume->compareTag(GTConstants::kTagChangeCar)) {
    auto* sw = SwitchState::instance.get();
    auto* manager = sw ? sw->gameManager.get() : nullptr;
    if (manager) {
      // Has to come before changeCar: it finds the next vehicle as _activeVehicleIndex + 1, which
      // is right only while that index still names this one.
      handPassengersOn();
      manager->changeCar(volume);
    } else {
      level_data::error(*this, "ChangeCar", "no SwitchState with a gameManager: the vehicle change at " +
                                                volume->path() + " is skipped");
    }
  }
}

void VECarTriggerHandler::seatStartingPassengers(VELevelParameters& lvl) {
  // Seats show who is on board: the content's seated figures stay hidden unless the level
  // starts with them in this, its first, vehicle.
  const VehicalInfo* first = lvl.vehicleRecord(0);
  if (!first || first->vehical.get() != node()) return;
  // A negative count becomes 0; cast directly, -1 would turn into a huge number and show every
  // seat. With a count of 2 and three seats, entries 0 and 1 are shown and 2 is hidden.
  const auto aboard = static_cast<size_t>(std::max(lvl._seatedAtStart, 0));
  for (size_t i = 0; i < sittingCharactersInBuggy.size(); ++i)
    if (auto* seat = sittingCharactersInBuggy[i].get()) seat->setActive(i < aboard);
}

void VECarTriggerHandler::handPassengersOn() {
  // Whoever rode in this vehicle rides on in the next one of the level.
  auto* lvl = VELevelParameters::instance.get();
  const VehicalInfo* next = lvl ? lvl->vehicleRecord(lvl->_activeVehicleIndex + 1) : nullptr;
  platform::Node* vehicle = next ? next->vehical.get() : nullptr;
  auto* mine = getComponent<PassengerHandler>();
  // Passengers are handed on only when the next record names a different vehicle and both carry a
  // PassengerHandler; otherwise the seats stay as they are.
  auto* theirs = vehicle && vehicle != node() ? vehicle->getComponent<PassengerHandler>() : nullptr;
  if (mine && theirs) theirs->seatAs(*mine);
}

void VECarTriggerHandler::onTriggerExit(platform::Collider& other) {
  platform::Node* volume = other.node();
  if (!volume || !volume->compareTag(GTConstants::kTagParking)) return;
  // Only the bay being tracked is forgotten. If another was entered in the meantime, bay_ keeps
  // naming that one and fixedUpdate goes on testing it.
  if (bay_.get() == volume) bay_.reset();
  parkingFlag = false;
  tintBay(*volume, kBayWhite);
}

void VECarTriggerHandler::fixedUpdate() {
  if (bay_) updateParking();
}

bool VECarTriggerHandler::parksIn(const platform::Node& bay) const {
  const auto* volume = bay.getComponent<platform::BoxCollider>();
  if (!volume) return false;
  if (const auto* body = getComponent<platform::Rigidbody>()) {
    const glm::vec3 v = body->velocity();
    // Only horizontal speed counts, so bobbing on the suspension does not matter. The limit is
    // about 0.42 m/s: 0.4 passes and 0.5 does not. A vehicle without a Rigidbody skips this test.
    if (std::hypot(v.x, v.z) >= kParkedSpeed) return false;
  }
  // The chassis: the solid boxes on the vehicle's own node; without one, its origin.
  const platform::Node& self = *node();
  bool any = false;
  for (const auto& c : self.components())
    if (const auto* box = dynamic_cast<const platform::BoxCollider*>(c.get()); box && !box->isTrigger) {
      // Every solid box has to fit, so a single one over the line is enough to fail.
      if (!footprintInside(self, box->center, box->size, bay, *volume)) return false;
      any = true;
    }
  // Zero size folds the four corners into one point, which tests just the vehicle's origin.
  return any || footprintInside(self, glm::vec3(0.0f), glm::vec3(0.0f), bay, *volume);
}

void VECarTriggerHandler::updateParking() {
  platform::Node* bay = bay_.get();
  const bool parked = bay && bay->activeInHierarchy() && parksIn(*bay);
  // Going on only when the state changes keeps a vehicle standing in the bay from starting a new
  // attempt every fixed step. A deactivated bay counts as not parked, so the flag drops once a
  // finished attempt has hidden it.
  if (parked == parkingFlag || !bay) return;
  parkingFlag = parked;
  tintBay(*bay, parked ? kBayGreen : kBayWhite);
  if (parked) startRoutine(WaitForParking(bay_));
}

platform::Routine VECarTriggerHandler::WaitForIt(platform::Ref<platform::Node> stop) {
  // Set before the first wait, so onDisable can release the body whichever wait the routine is
  // stopped in.
  holding_ = true;
  setKinematic(true);  // the vehicle stops where it is
  // The doors open and the waiting people walk in (a vehicle with doors and a BoardingWalk).
  const platform::Ref<VehicleDoors> doors = node()->getComponentInChildren<VehicleDoors>(true);
  const platform::Ref<BoardingWalk> walk = getComponent<BoardingWalk>();
  if (auto* d = doors.get()) d->setOpen(true);
  if (auto* w = walk.get())
    if (auto* waiting = stop ? stop->find(kStopWaiting) : nullptr) w->board(*waiting);
  co_await platform::WaitForSeconds{1};
  // The passenger boards this vehicle: the last handler started may belong to another one
  // standing in the level (the car waiting for a vehicle change).
  auto* seats = getComponent<PassengerHandler>();
  if (!seats) seats = PassengerHandler::instance.get();
  if (seats)
    seats->SetPassengers1(passengerForLevel(GTSessionManager::_selectedLvl()));
  else
    level_data::error(*this, "PassengersPoint", "no PassengerHandler in the level: nobody is seated at the bus stop");
  // Looked up again after the wait, and hidden whether or not a handler was found to seat anyone.
  if (auto* waiting = stop ? stop->find(kStopWaiting) : nullptr) waiting->setActive(false);
  if (walk) {
    // The limit counts from here, after the first second, so the longest stop is that second,
    // kBoardingSeconds and the time the doors take to close.
    const double until = platform::Time::time() + kBoardingSeconds;
    co_await platform::WaitUntil{[walk, until] {
      const auto* w = walk.get();
      // A walk that no longer exists ends the wait too, instead of holding the vehicle until the
      // limit.
      return !w || !w->busy() || platform::Time::time() >= until;
    }};
  }
  if (auto* d = doors.get()) {
    d->setOpen(false);
    co_await platform::WaitForSeconds{d->seconds};
  }
  holding_ = false;
  setKinematic(false);
}

// Without both a walk and seats nothing is hidden, so the figures stay visible in their seats.
void VECarTriggerHandler::passengersGetOut() {
  auto* walk = getComponent<BoardingWalk>();
  auto* seats = getComponent<PassengerHandler>();
  if (!walk || !seats) return;
  int32_t leaving = 0;
  for (const auto& seat : seats->passengersArray)
    if (auto* p = seat.get(); p && p->activeInHierarchy()) {
      p->setActive(false);
      ++leaving;
    }
  if (leaving == 0) return;
  if (auto* d = node()->getComponentInChildren<VehicleDoors>(true)) d->setOpen(true);
  walk->alight(leaving);
}

// Outside a bus stop holding_ is false and the body is left untouched, so a kinematic state set
// elsewhere is kept.
void VECarTriggerHandler::onDisable() {
  // Deactivating the vehicle stops the bus-stop routine before it lets the body go.
  if (!holding_) return;
  holding_ = false;
  setKinematic(false);
}

platform::Routine VECarTriggerHandler::WaitForParking(platform::Ref<platform::Node> bay) {
  ++attempts_;
  parkingTimeCounter = 0;
  // The checks fall one, two and three seconds after the start. Parked at the first and third but
  // not the second gives a count of 2, and the attempt ends without raising anything.
  for (int32_t check = 0; check < kParkingChecks; ++check) {
    co_await platform::WaitForSeconds{1};
    if (parkingFlag) ++parkingTimeCounter;
  }
  if (parkingTimeCounter < kParkingChecks) co_return;
  // The bay goes before the event is raised, so listeners already find it hidden. The Ref is
  // tested because the bay may have gone during the waits.
  if (auto* b = bay.get()) b->setActive(false);
  onCarReached.raise();
}

void VECarTriggerHandler::tintBay(platform::Node& bay, const platform::Color& color) {
  auto* sprite = bay.getComponent<platform::SpriteRenderer>();
  // The node's own sprite is preferred, then one below it, hidden ones included. A bay without any
  // is remembered in spritelessBay_, because tinting repeats with each change and would otherwise
  // log the same line again.
  if (!sprite) sprite = bay.getComponentInChildren<platform::SpriteRenderer>(true);
  if (sprite) {
    sprite->color = color;
  } else if (spritelessBay_.get() != &bay) {
    spritelessBay_ = &bay;
    level_data::error(*this, "Parking", "the bay " + bay.path() + " carries no SpriteRenderer to tint");
  }
}

void VECarTriggerHandler::setKinematic(bool kinematic) {
  if (auto* body = getComponent<platform::Rigidbody>())
    body->isKinematic = kinematic;
  else
    level_data::error(*this, "PassengersPoint", "the vehicle has no Rigidbody to hold still at the bus stop");
}
