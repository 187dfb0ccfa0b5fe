#include "game/level/level_data_errors.h"

#include <vector>

#include "game/state/gt_constants.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"

namespace level_data {

std::string levelOf(const platform::Node* node) {
  for (const platform::Node* n = node; n; n = n->parent()) {
    if (!n->getComponent<VELevelParameters>()) continue;
    // A level root is child i of the level container: that position is its level index.
    if (!n->parent()) return "level " + n->path();
    return "level index " + std::to_string(n->siblingIndex()) + " (" + n->path() + ")";
  }
  return "level index " + std::to_string(GTSessionManager::_selectedLvl);
}

void error(const platform::Component& who, std::string_view field, std::string_view why) {
  const platform::Node* n = who.node();
  std::string line = levelOf(n) + ": " + (n ? n->path() : std::string("<no node>")) + " " + who.typeName() + "." +
                     std::string(field) + ": " + std::string(why);
  platform::log::error(line);
}

}  // namespace level_data

namespace level_data {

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
  std::vector<platform::Collider*> colliders;
  destination->getComponentsInChildren(colliders, true);
  bool trigger = false;
  for (const auto* c : colliders) trigger = trigger || c->isTrigger;
  if (!trigger) {
    error(level, "_destination", destination->path() + " has no trigger collider: nothing can arrive there");
    fine = false;
  }
  return fine;
}

}  // namespace level_data
