#include "game/level/check_points_script.h"

#include <string>
#include <vector>

#include "game/level/arrow_pointing.h"
#include "game/level/level_data_errors.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/menus/gt_sound_manager.h"
#include "game/state/gt_constants.h"
#include "game/state/ve_level_parameters.h"
#include "platform/core/collider.h"

namespace {
// The tag of the player's collider (the driven vehicle, or the character on foot).
constexpr const char* kTagPlayer = "Player";
}  // namespace

void CheckPointsScript::start() {
  // Successors start inactive, so the checkpoint that starts first is its chain's head: it
  // checks every link once, while the level loads, instead of when the player gets there.
  if (!checked_) checkChain();
}

void CheckPointsScript::checkChain() {
  std::vector<const CheckPointsScript*> seen;
  for (CheckPointsScript* link = this; link && !link->checked_;) {
    link->checked_ = true;
    seen.push_back(link);
    platform::Node* next = link->nextCheckPoint.get();
    if (!next) return;
    auto* script = next->getComponent<CheckPointsScript>();
    // A chain may end by revealing the volume that ends the level.
    const bool ending = next->compareTag(GTConstants::kTagDestination) || next->compareTag(GTConstants::kTagParking);
    if (!script && !ending) {
      level_data::error(*link, "nextCheckPoint",
                        next->path() + " carries no CheckPointsScript: the route stops there");
      return;
    }
    if (!level_data::hasTrigger(*next)) {
      level_data::error(*link, "nextCheckPoint", next->path() + " has no trigger collider: it can't be passed");
      return;
    }
    if (!script) return;
    for (const auto* s : seen)
      if (s == script) {
        level_data::error(*link, "nextCheckPoint", next->path() + " was passed earlier in the chain: the route loops");
        link->nextCheckPoint = nullptr;  // a passed checkpoint coming back would hide itself at once
        return;
      }
    link = script;
  }
}

void CheckPointsScript::onTriggerEnter(platform::Collider& other) {
  // A vehicle with several colliders reports each in one step; the first one passes it.
  if (!node()->activeInHierarchy()) return;
  const platform::Node* by = other.node();
  if (!by || !by->compareTag(kTagPlayer)) return;
  const platform::Ref<CheckPointsScript> self(this);
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::PurchaseSFX);
  if (airplaneAnim) OnStartAnim.raise();
  if (!self) return;  // a subscriber put the checkpoint away
  if (auto* next = nextCheckPoint.get()) {
    next->setActive(true);
    pointCurrentArrow();
  }
  node()->setActive(false);
}

void CheckPointsScript::pointCurrentArrow() {
  VELevelParameters* level = VELevelParameters::instance.get();
  if (!level) return;
  const VehicalInfo* record = level->vehicleRecord(level->_activeVehicleIndex);
  platform::Node* vehicle = record ? record->vehical.get() : nullptr;
  if (!vehicle) return;  // on foot: no arrow to turn
  // A vehicle without a handler, or an arrow without an ArrowPointing, was reported when the
  // vehicle started; the route goes on without the arrow.
  if (auto* car = vehicle->getComponent<VECarTriggerHandler>()) ArrowPointing::pointAt(car->arrow, nextCheckPoint);
}
