/*
 * Turns the trigger volumes a vehicle drives into or out of into level events. Entering a volume
 * picks the reaction by its tag: an arrival, getting out, a bus stop, parking or a vehicle change.
 * The bus stop and the parking take time and run as routines; `parkingFlag` links the enter and
 * exit callbacks to the parking routine, and `holding_` tells onDisable that a bus stop was cut
 * short.
 */
#include "game/level/ve_car_trigger_handler.h"

#include "game/level/gt_game_play_manager.h"
#include "game/level/level_data_errors.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/switch_state.h"
#include "platform/core/collider.h"
#include "platform/physics/colliders.h"
#include "platform/render/render_data.h"

namespace {
constexpr platform::Color kBayGreen{0.0f, 1.0f, 2.0f / 255.0f, 1.0f};
constexpr platform::Color kBayWhite{1.0f, 1.0f, 1.0f, 1.0f};
// The checks are one second apart, so parking takes about three seconds in the bay.
constexpr int32_t kParkingChecks = 3;
}  // namespace

// Picks the passenger number sent with the bus-stop event: levels 7 and 9 give 0, level 10 gives
// 3, and every other index gives 2.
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

// Each handler that awakes replaces the one before, so with several vehicles the last one holds
// `instance`, and only that one can run the destination check in start().
void VECarTriggerHandler::awake() { instance = this; }

void VECarTriggerHandler::start() {
  if (!arrow) level_data::error(*this, "arrow", "not set: the guide arrow can't be shown");
  if (!carPoint) level_data::error(*this, "carPoint", "not set: the boarding marker can't be hidden");
  // The level that starts at the wheel is checked by its vehicle (an on-foot level by its character).
  auto* lvl = VELevelParameters::instance.get();
  if (instance.get() == this && lvl && lvl->_startFromVehical) level_data::checkDestination(*lvl);
}

void VECarTriggerHandler::onTriggerEnter(platform::Collider& other) {
  platform::Node* volume = other.node();
  if (!volume) return;
  if (volume->compareTag(GTConstants::kTagDestination)) onCarReached.raise();
  if (volume->compareTag(GTConstants::kTagPlayerPoint)) {
    if (auto* sw = SwitchState::instance.get()) {
      sw->enable(SwitchState::type::character);
      sw->disable(SwitchState::type::car);
    } else {
      level_data::error(*this, "PlayerPoint", "no SwitchState in the scene: the player can't get out");
    }
  }
  if (volume->compareTag(GTConstants::kTagPassengersPoint)) startRoutine(WaitForIt());
  if (volume->compareTag(GTConstants::kTagParking)) {
    tintBay(*volume, kBayGreen);
    parkingFlag = true;
    startRoutine(WaitForParking(volume));
  }
  if (volume->compareTag(GTConstants::kTagChangeCar)) {
    auto* sw = SwitchState::instance.get();
    // Either missing link, the switchboard or its manager, ends in the same null and the same
    // error.
    auto* manager = sw ? sw->gameManager.get() : nullptr;
    if (manager)
      manager->changeCar(volume);
    else
      level_data::error(*this, "ChangeCar", "no SwitchState with a gameManager: the vehicle change at " +
                                                volume->path() + " is skipped");
  }
}

void VECarTriggerHandler::onTriggerExit(platform::Collider& other) {
  platform::Node* volume = other.node();
  if (!volume || !volume->compareTag(GTConstants::kTagParking)) return;
  // The parking routine is not stopped here; its remaining checks just stop counting. Leaving
  // after 1.5 seconds and staying out gives a count of 1, and the routine ends without an arrival.
  parkingFlag = false;
  tintBay(*volume, kBayWhite);
}

platform::Routine VECarTriggerHandler::WaitForIt() {
  holding_ = true;
  setKinematic(true);  // the vehicle stops where it is
  co_await platform::WaitForSeconds{1};
  // Raised while the body is still held, so the listeners run before the vehicle can move again.
  onBusStop.raise(passengerForLevel(GTSessionManager::_selectedLvl));
  holding_ = false;
  setKinematic(false);
}

void VECarTriggerHandler::onDisable() {
  // Deactivating the vehicle stops the bus-stop routine before it lets the body go.
  if (!holding_) return;
  holding_ = false;
  setKinematic(false);
}

platform::Routine VECarTriggerHandler::WaitForParking(platform::Ref<platform::Node> bay) {
  ++attempts_;
  parkingTimeCounter = 0;
  for (int32_t check = 0; check < kParkingChecks; ++check) {
    co_await platform::WaitForSeconds{1};
    if (parkingFlag) ++parkingTimeCounter;
  }
  // All three checks must have found the vehicle in the bay; a count of 2 ends the attempt
  // silently.
  if (parkingTimeCounter < kParkingChecks) co_return;
  // The bay is held by a Ref across the wait and looked up again here. If it is gone, only the
  // hiding is skipped and the arrival is still raised.
  if (auto* b = bay.get()) b->setActive(false);
  onCarReached.raise();
}

void VECarTriggerHandler::tintBay(platform::Node& bay, const platform::Color& color) {
  auto* sprite = bay.getComponent<platform::SpriteRenderer>();
  // A sprite on the bay's own node wins; its children, inactive ones included, are searched only
  // when it has none.
  if (!sprite) sprite = bay.getComponentInChildren<platform::SpriteRenderer>(true);
  if (sprite) {
    sprite->color = color;
  } else if (spritelessBay_.get() != &bay) {
    spritelessBay_ = &bay;
    level_data::error(*this, "Parking", "the bay " + bay.path() + " carries no SpriteRenderer to tint");
  }
}

void VECarTriggerHandler::setKinematic(bool kinematic) {
  // Without a Rigidbody the stop still runs its wait and raises its event; only the hold is
  // missing.
  if (auto* body = getComponent<platform::Rigidbody>())
    body->isKinematic = kinematic;
  else
    level_data::error(*this, "PassengersPoint", "the vehicle has no Rigidbody to hold still at the bus stop");
}
