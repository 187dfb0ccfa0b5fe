/*
 * Switches the player between walking and driving by turning the nodes of one mode on or off, and
 * raises `onHandover` so that the cameras can follow. Both car operations find their vehicle
 * afresh through the selected level's active record, while `driven_` keeps the controller that was
 * really entered. Enabling one mode does not disable the other, so callers pair the two calls.
 * `mode_` is written last and gates camera changes and `drivenVehicle()`.
 */
#include "game/world/switch_state.h"

#include <string>

#include "game/level/gt_game_play_manager.h"
#include "game/level/level_data_errors.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/active_hierarchy.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle.h"

namespace {
using world::setActive;
}  // namespace

void SwitchState::fields(platform::FieldVisitor& v) {
  v("gameManager", gameManager);
  v("mainCamera", mainCamera);
  v("rccCamera", rccCamera);
  v("carPoint", carPoint);
  v("rccCanvas", rccCanvas);
  v("playerKit", playerKit);
  v("vehicalCanvas", vehicalCanvas);
  v("currentCharacters", currentCharacters);
  v("currentCars", currentCars);
  v("all_levels", all_levels);
  v("car", car);
  v("pCharacter", pCharacter);
}

void SwitchState::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("mode", mode_);
  v("cutScenePlaying", cutScene_);
}

void SwitchState::awake() {
  instance = this;
  // The later levels place their character before the flow starts them.
  const int32_t index = GTSessionManager::_selectedLvl();
  // Level index 11 takes its character from child 11 of `all_levels`. The bound also keeps a
  // negative index from reaching the cast, and any missing link leaves `pCharacter` as the scene
  // set it.
  if (index >= 11)
    if (auto* levels = all_levels.get())
      if (auto* root = levels->child(static_cast<size_t>(index)))
        if (auto* lvl = root->getComponent<VELevelParameters>()) pCharacter = lvl->_character;
  // No vehicle is driven and no vehicle camera is on when the scene starts.
  for (const auto& vehicle : currentCars) {
    auto* n = vehicle.get();
    if (!n) continue;  // reported on start
    if (auto* controller = controllerOf(*n)) controller->ExitVehicle();
    // Raised even for an entry without a controller. Only subscribers already connected when this
    // node awakes hear it.
    handOver(Handover::ExitVehicle, n);
  }
}

void SwitchState::start() {
  // The selected level's vehicle records, checked once against the cars this board can drive.
  for (size_t i = 0; i < currentCars.size(); ++i) {
    const platform::Node* car = currentCars[i].get();
    if (!car)
      platform::log::error(describe() + ": currentCars[" + std::to_string(i) + "] is empty");
    else if (!car->getComponent<platform::VehicleController>())
      platform::log::error(describe() + ": currentCars[" + std::to_string(i) + "] " + car->path() +
                           " carries no VehicleController: it can't be driven");
  }
  auto* manager = gameManager.get();
  const int32_t index = GTSessionManager::_selectedLvl();
  // Leaves without a log; `activeVehicle()` names the same gaps when a vehicle is first needed.
  if (!manager || index < 0 || static_cast<size_t>(index) >= manager->_levelsParms.size()) return;
  auto* root = manager->_levelsParms[static_cast<size_t>(index)].get();
  if (auto* lvl = root ? root->getComponent<VELevelParameters>() : nullptr) level_data::checkVehicles(*lvl, currentCars);
}

void SwitchState::update() {
  if (platform::Input::getKeyDown("c")) ChangeCamera();
}

void SwitchState::ChangeCamera() {
  if (!atTheWheel()) return;
  // The mode can be car with no vehicle entered, because `enable` sets it even when the lookup
  // fails, so `driven_` is tested as well.
  if (auto* vehicle = driven_.get()) vehicle->ChangeCamera();
}

platform::VehicleController* SwitchState::drivenVehicle() const { return atTheWheel() ? driven_.get() : nullptr; }

platform::VehicleController* SwitchState::controllerOf(platform::Node& vehicle) {
  return vehicle.getComponent<platform::VehicleController>();
}

// Follows level index, level root, active record and car index in turn, and stops at the first
// gap. With `_activeVehicleIndex` 1 and a record 1 whose `_carGMIndex` is 4, the result is
// `currentCars[4]`.
platform::Node* SwitchState::activeVehicle() const {
  auto fail = [this](const std::string& why) -> platform::Node* {
    platform::log::error(describe() + ": no active vehicle: " + why);
    return nullptr;
  };
  auto* manager = gameManager.get();
  if (!manager) return fail("gameManager is not set");
  const int32_t index = GTSessionManager::_selectedLvl();
  if (index < 0 || static_cast<size_t>(index) >= manager->_levelsParms.size())
    return fail("no level root for level index " + std::to_string(index));
  auto* root = manager->_levelsParms[static_cast<size_t>(index)].get();
  auto* lvl = root ? root->getComponent<VELevelParameters>() : nullptr;
  if (!lvl) return fail("level index " + std::to_string(index) + " has no VELevelParameters");
  const VehicalInfo* record = lvl->vehicleRecord(lvl->_activeVehicleIndex);
  if (!record) return fail("no vehicle record " + std::to_string(lvl->_activeVehicleIndex));
  const int32_t car = record->_carGMIndex;
  if (car < 0 || static_cast<size_t>(car) >= currentCars.size() || !currentCars[static_cast<size_t>(car)])
    return fail("_carGMIndex " + std::to_string(car) + " is not one of the " + std::to_string(currentCars.size()) +
                " currentCars");
  return currentCars[static_cast<size_t>(car)].get();
}

void SwitchState::enable(type player) {
  switch (player) {
    case type::character: {
      auto* character = pCharacter.get();
      // Moved before it is shown, so it does not appear at its old place first. Without a
      // `carPoint` it reappears where it was hidden.
      if (auto* point = carPoint.get(); character && point) character->setPosition(point->position());
      setActive(pCharacter, true);
      setActive(playerKit, true);
      setActive(mainCamera, true);
      // `pCharacter` may be in this list too; without the test the loop would hide the character
      // just shown.
      for (const auto& other : currentCharacters)
        if (other != pCharacter) setActive(other, false);
      break;
    }
    case type::car: {
      setActive(vehicalCanvas, true);
      // Held as a Ref and asked again before the hand-over, so a node that goes away during the
      // calls between is not passed on. A failed lookup leaves only the switch: the canvas stays
      // on and the mode still becomes car.
      const platform::Ref<platform::Node> vehicle(activeVehicle());
      if (!vehicle) break;
      if (auto* controller = controllerOf(*vehicle.get())) {
        controller->EnterVehicle();
        driven_ = controller;
      }
      // Its boarding marker goes; its guide arrow shows the way on.
      if (auto* handler = vehicle->getComponent<VECarTriggerHandler>()) {
        setActive(handler->carPoint, false);
        setActive(handler->arrow, true);
      }
      if (auto* n = vehicle.get()) handOver(Handover::EnterVehicle, n);
      break;
    }
    default: return;
  }
  // Set after the hand-over, so a subscriber to EnterVehicle still reads the previous mode, and
  // coming from foot it gets null from `drivenVehicle()`.
  mode_ = static_cast<int32_t>(player);
  cutScene_ = false;
}

void SwitchState::disable(type player) {
  switch (player) {
    case type::character:
      setActive(pCharacter, false);
      setActive(mainCamera, false);
      setActive(playerKit, false);
      for (const auto& other : currentCharacters) setActive(other, false);
      break;
    case type::car:
      setActive(vehicalCanvas, false);
      // The vehicle to exit comes from the level's current record, not from `driven_`. If the
      // active index has already moved on, a different vehicle is exited and `driven_` is kept.
      if (auto* vehicle = activeVehicle()) {
        if (auto* controller = controllerOf(*vehicle)) {
          controller->ExitVehicle();
          if (driven_.get() == controller) driven_.reset();
        }
        handOver(Handover::ExitVehicle, vehicle);
      }
      break;
    default: return;
  }
  // Only the current mode is cleared, so the order of a switch does not matter: after enable(car)
  // the mode is 0, and a later disable(character) compares 1 and leaves it.
  if (mode_ == static_cast<int32_t>(player)) mode_ = -1;
}

// The previous character is neither hidden nor moved here. A null `character` clears `pCharacter`
// and raises nothing.
void SwitchState::takeCharacter(const platform::Ref<platform::Node>& character) {
  pCharacter = character;
  if (auto* n = character.get()) handOver(Handover::FollowCharacter, n);
}

void SwitchState::cameraFirstLook() {
  if (auto* n = pCharacter.get()) handOver(Handover::FirstLook, n);
}

// `mode_` is left alone, so a player at the wheel still counts as driving. The flag is cleared by
// the next `enable`, not by `disable`. Subscribers get a null node with this hand-over.
void SwitchState::cutSceneCamera() {
  cutScene_ = true;
  setActive(mainCamera, false);
  handOver(Handover::CutSceneCamera, nullptr);
}
