/*
 * Checks the data of a loaded level and logs one line per fault, while the returned bool tells the
 * caller whether anything was found. The checks share error, which asks levelOf for the level's
 * name and adds the node path, component type and field. A fault clears the result but does not
 * end the check, so one run can report several. checkVehicles runs checkTriggers first, because a
 * volume found there decides how many seated characters each car needs. Nodes and components are
 * only read here.
 */
#include "game/level/level_data_errors.h"

#include <vector>

#include "game/level/check_points_script.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"
#include "platform/vehicle/vehicle.h"

namespace level_data {

// Climbs from the node itself through its parents and stops at the first one carrying
// VELevelParameters. A null node skips the loop and gets the session's selected index, the same as
// a node outside every level root.
std::string levelOf(const platform::Node* node) {
  for (const platform::Node* n = node; n; n = n->parent()) {
    if (!n->getComponent<VELevelParameters>()) continue;
    // A level root is child i of the level container: that position is its level index.
    if (!n->parent()) return "level " + n->path();
    return "level index " + std::to_string(n->siblingIndex()) + " (" + n->path() + ")";
  }
  return "level index " + std::to_string(GTSessionManager::_selectedLvl());
}

void error(const platform::Component& who, std::string_view field, std::string_view why) {
  // The component may have no node. levelOf accepts null and the path falls back to a placeholder,
  // so the line is still logged.
  const platform::Node* n = who.node();
  std::string line = levelOf(n) + ": " + (n ? n->path() : std::string("<no node>")) + " " + who.typeName() + "." +
                     std::string(field) + ": " + std::string(why);
  platform::log::error(line);
}

}  // namespace level_data

namespace level_data {

bool hasTrigger(const platform::Node& volume) {
  std::vector<platform::Collider*> colliders;
  volume.getComponentsInChildren(colliders, true);
  for (const auto* c : colliders)
    if (c->isTrigger) return true;
  return false;
}

bool checkDestination(const VELevelParameters& level) {
  const platform::Node* destination = level._destination.get();
  if (!destination) return true;
  bool fine = true;
  if (!destination->compareTag(GTConstants::kTagDestination) && !destination->compareTag(GTConstants::kTagParking)) {
    error(level, "_destination",
          destination->path() + " is tagged \"" + destination->tag() + "\", not \"" + GTConstants::kTagDestination +
              "\" or \"" + GTConstants::kTagParking + "\": arriving there ends nothing");
    fine = false;
  }
  // Tested apart from the tag, so a destination with the wrong tag and no trigger collider logs
  // two lines.
  if (!hasTrigger(*destination)) {
    error(level, "_destination", destination->path() + " has no trigger collider: nothing can arrive there");
    fine = false;
  }
  return fine;
}

}  // namespace level_data

namespace level_data {

namespace {
constexpr size_t kSeatedOnFootEnding = 3;  // hidden when the player arrives on foot

// The tags a level's trigger volumes answer to; a checkpoint answers through its script.
bool answersWhenEntered(const platform::Node& volume) {
  // A tag left out of this list makes checkTriggers report the volumes carrying it, unless the
  // node also has a CheckPointsScript.
  for (const char* tag : {GTConstants::kTagDestination, GTConstants::kTagCarPoint, GTConstants::kTagPassengersPoint,
                          GTConstants::kTagPlayerPoint, GTConstants::kTagPlayIntermediateCutScene,
                          GTConstants::kTagPlayAnimation, GTConstants::kTagParking, GTConstants::kTagChangeCar})
    if (volume.compareTag(tag)) return true;
  return volume.getComponent<CheckPointsScript>() != nullptr;
}

// Both out parameters are changed in one direction only: fine to false, endsOnFoot to true. The
// caller has to initialise them, and a result that was already false stays so.
void checkTriggers(const VELevelParameters& level, bool& fine, bool& endsOnFoot) {
  const platform::Node* root = level.node();
  if (!root) return;
  std::vector<platform::Collider*> colliders;
  root->getComponentsInChildren(colliders, true);
  for (const auto* c : colliders) {
    if (!c->isTrigger) continue;
    const platform::Node& volume = *c->node();
    // Noted before the test below, since a player point is one of the volumes that answer and the
    // continue would skip it.
    if (volume.compareTag(GTConstants::kTagPlayerPoint)) endsOnFoot = true;
    if (answersWhenEntered(volume)) continue;
    error(level, "trigger", volume.path() + " is a trigger tagged \"" + volume.tag() +
                                "\", which nothing answers to: entering it does nothing");
    fine = false;
  }
}
}  // namespace

bool checkVehicles(const VELevelParameters& level, const std::vector<platform::Ref<platform::Node>>& currentCars) {
  bool fine = true;
  // Captures fine by reference, so each reported fault also clears the result.
  auto fail = [&](std::string_view field, const std::string& why) {
    error(level, field, why);
    fine = false;
  };
  const auto& records = level._vehicles;
  // A level without records is walked only; one with records names the leg it starts on.
  if (!records.empty() &&
      (level._activeVehicleIndex < 0 || static_cast<size_t>(level._activeVehicleIndex) >= records.size()))
    fail("_activeVehicleIndex", std::to_string(level._activeVehicleIndex) + " is outside the level's " +
                                    std::to_string(records.size()) + " _vehicles");
  bool endsOnFoot = false;
  // Has to run before the loop over the records, which reads endsOnFoot for each car.
  checkTriggers(level, fine, endsOnFoot);
  for (size_t i = 0; i < records.size(); ++i) {
    const VehicalInfo& record = records[i];
    const std::string field = "_vehicles[" + std::to_string(i) + "]";
    const platform::Node* placed = record.vehical.get();
    // A missing placed vehicle does not end the record: the car index is still checked, and only
    // the comparison of the two nodes is left out.
    if (!placed) fail(field + ".vehical", "not set: no vehicle is placed for this leg");
    const int32_t car = record._carGMIndex;
    // With three cars, 0 to 2 pass while -1 and 3 are reported. The remaining checks need the car
    // itself, so a bad index moves on to the next record.
    if (car < 0 || static_cast<size_t>(car) >= currentCars.size()) {
      fail(field + "._carGMIndex", std::to_string(car) + " is outside the switchboard's " +
                                       std::to_string(currentCars.size()) + " currentCars");
      continue;
    }
    const platform::Node* driven = currentCars[static_cast<size_t>(car)].get();
    if (!driven) {
      fail(field + "._carGMIndex", "currentCars[" + std::to_string(car) + "] is empty");
      continue;
    }
    if (placed && placed != driven)
      fail(field + ".vehical", placed->path() + " is not currentCars[" + std::to_string(car) + "] (" + driven->path() +
                                   "): the player would drive another vehicle than the one placed");
    if (!driven->getComponent<platform::VehicleController>())
      fail(field + "._carGMIndex", driven->path() + " carries no VehicleController: it can't be driven");
    // A car without this handler passes. When the level ends on foot, two entries are reported and
    // three are enough; only the size of the list is tested, not whether its entries are set.
    const auto* handler = driven->getComponent<VECarTriggerHandler>();
    if (endsOnFoot && handler && handler->sittingCharactersInBuggy.size() < kSeatedOnFootEnding)
      fail(field, driven->path() + " VECarTriggerHandler.sittingCharactersInBuggy holds " +
                      std::to_string(handler->sittingCharactersInBuggy.size()) + "; a level that ends on foot needs " +
                      std::to_string(kSeatedOnFootEnding));
  }
  return fine;
}

}  // namespace level_data
