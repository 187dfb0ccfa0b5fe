/*
 * Turns the tagged volumes a character enters into level progress.
 * VEPlayerTriggerHandler::onTriggerEnter tests three tags in a fixed order and passes control to
 * arriveOnFoot, board or startIntermediateCutScene. The last two share the purchase sound and
 * showTheWayToDrive; board also hands control from character to car and shows the vehicle's driver
 * and passengers. The level, the vehicle and the switchboard are looked up through their static
 * instances at each use and tested for null. CutSceneEnemyTriggerHandler stands apart: its awake
 * caches the Animator that its own onTriggerEnter plays later.
 */
#include "game/level/ve_player_trigger_handler.h"

#include "game/level/level_data_errors.h"
#include "game/level/passenger_handler.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/menus/gt_sound_manager.h"
#include "game/state/gt_constants.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/active_hierarchy.h"
#include "game/world/switch_state.h"
#include "platform/anim/animator.h"
#include "platform/core/collider.h"
#include "platform/nav/nav.h"

namespace {
using world::setActive;

void playPurchaseSound() {
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::PurchaseSFX);
}

// The player leaves the footprints behind and follows the vehicle's; the destination appears.
void showTheWayToDrive(VELevelParameters& level) {
  setActive(level._playerFootPrints, false);
  setActive(level._vehicleFootPrints, true);
  setActive(level._destination, true);
}
}  // namespace

void VEPlayerTriggerHandler::start() {
  // An on-foot level's destination is checked by its character (a level at the wheel by its vehicle).
  if (auto* lvl = VELevelParameters::instance.get(); lvl && !lvl->_startFromVehical) level_data::checkDestination(*lvl);
}

void VEPlayerTriggerHandler::onTriggerEnter(platform::Collider& other) {
  // Take a Ref: a handler of the events below may deactivate or destroy what the volume is on.
  const platform::Ref<platform::Node> volume(other.node());
  if (!volume) return;
  if (volume->compareTag(GTConstants::kTagDestination)) arriveOnFoot();
  // The Ref is read again before each later test, because the handler just run may have destroyed
  // the volume; a null result skips the test without touching the node.
  if (auto* v = volume.get(); v && v->compareTag(GTConstants::kTagCarPoint)) board(*v);
  if (auto* v = volume.get(); v && v->compareTag(GTConstants::kTagPlayIntermediateCutScene))
    startIntermediateCutScene(*v);
}

void VEPlayerTriggerHandler::arriveOnFoot() {
  // The event goes out before the vehicle lookup, so listeners hear of the arrival even when no
  // VECarTriggerHandler is live and the hiding below is skipped.
  onPlayerRached.raise();
  auto* car = VECarTriggerHandler::instance.get();
  if (!car) {
    level_data::error(*this, "Destination", "no VECarTriggerHandler in the level: no seated characters to hide");
    return;
  }
  const auto& seated = car->sittingCharactersInBuggy;
  if (seated.size() < 3)
    level_data::error(*car, "sittingCharactersInBuggy",
                      "holds " + std::to_string(seated.size()) + "; a level that ends on foot needs 3");
  // Both bounds are needed: with 2 seated entries the loop stops after index 1 despite the error
  // above, and with 5 it hides 0 to 2 and leaves 3 and 4 alone.
  for (size_t i = 0; i < seated.size() && i < 3; ++i) setActive(seated[i], false);
}

void VEPlayerTriggerHandler::board(platform::Node& volume) {
  const platform::Ref<platform::Node> self(&volume);
  playPurchaseSound();
  VELevelParameters* level = VELevelParameters::instance.get();
  if (!level) {
    level_data::error(*this, "CarPoint", "no VELevelParameters is live: boarding at " + volume.path() + " skipped");
    return;
  }
  if (level->_carPoint) {
    setActive(level->_carPoint, false);
    if (auto* car = VECarTriggerHandler::instance.get())
      setActive(car->arrow, true);
    else
      level_data::error(*level, "_vehicles", "no vehicle carries a VECarTriggerHandler: no guide arrow to show");
  }
  showTheWayToDrive(*level);
  if (auto* sw = SwitchState::instance.get()) {
    sw->enable(SwitchState::type::car);
    sw->disable(SwitchState::type::character);
  } else {
    level_data::error(*this, "CarPoint", "no SwitchState in the scene: the player can't take the wheel");
  }
  const VehicalInfo* record = level->vehicleRecord(level->_activeVehicleIndex);
  // A missing record and a record without a vehicle both end as a null pointer here, so one error
  // covers them and the seating below is skipped too.
  platform::Node* vehicle = record ? record->vehical.get() : nullptr;
  if (!vehicle)
    level_data::error(*level, "_vehicles",
                      "record " + std::to_string(level->_activeVehicleIndex) + " has no vehicle to board");
  else if (auto* handler = vehicle->getComponent<VECarTriggerHandler>())
    setActive(handler->driver, true);
  if (auto* seats = vehicle ? vehicle->getComponent<PassengerHandler>() : nullptr) seats->SetPassengers();
  setActive(self, false);
}

void VEPlayerTriggerHandler::startIntermediateCutScene(platform::Node& volume) {
  playPurchaseSound();
  // Hidden before the event is raised: a listener may destroy the volume, and the reference isn't
  // used again after this line.
  volume.setActive(false);
  onIntermediateCutScene.raise();
  VELevelParameters* level = VELevelParameters::instance.get();
  if (!level) return;
  setActive(level->_carPoint, false);
  showTheWayToDrive(*level);
}

void CutSceneEnemyTriggerHandler::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("_Anim", _Anim);
}

void CutSceneEnemyTriggerHandler::awake() {
  _Anim = getComponent<platform::Animator>();
  // An actor with no animation name needs no Animator, so a missing one is reported only when
  // there is something to play.
  if (!_Anim && !_Animation.empty())
    level_data::error(*this, "_Anim", "the actor's node carries no Animator: \"" + _Animation + "\" can't play");
}

void CutSceneEnemyTriggerHandler::onTriggerEnter(platform::Collider& other) {
  if (!other.node() || !other.node()->compareTag(GTConstants::kTagPlayAnimation)) return;
  // A navigating actor stops walking here, and plays its animation where it stands.
  if (auto* agent = getComponent<platform::nav::NavMeshAgent>()) agent->setStopped(true);
  auto* animator = _Anim.get();
  if (!animator || _Animation.empty()) return;
  animator->Play(_Animation);
}
