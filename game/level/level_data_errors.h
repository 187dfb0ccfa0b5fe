// One-line errors about bad level data (a missing reference, a volume without its tag), naming
// the level and the field, so whoever edits the scene finds the fault without a debugger:
//
//     level index 4 (/Levels/Level5): /Levels/Level5/Bus VECarTriggerHandler.arrow: not set
//
// The level is the nearest ancestor carrying a VELevelParameters; a node outside every level
// root (a vehicle kept by the switchboard) is named with the session's level index. The game
// goes on where it can: the caller skips the step the data broke. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/node.h"

namespace level_data {

// "level index 4 (/Levels/Level5)" for `node`'s level, or "level index 4" outside a level root.
std::string levelOf(const platform::Node* node);

// Logs `levelOf(node): path Type.field: why` for `who`, a component of the level data.
void error(const platform::Component& who, std::string_view field, std::string_view why);

}  // namespace level_data

class VELevelParameters;

namespace level_data {

// Whether `volume` or a node below it (hidden ones included) carries a trigger collider.
bool hasTrigger(const platform::Node& volume);

// Checks that the level's `_destination` is a volume that can end it: tagged "Destination" or
// "Parking" and carrying a trigger collider (on it or below, hidden ones included). Logs one
// error per fault; returns whether it found none (an empty `_destination` is the flow's concern).
bool checkDestination(const VELevelParameters& level);

// Checks the level's vehicle records against the switchboard's `currentCars`, as the scene
// loads: `_activeVehicleIndex` names one of the records (a level without any is walked only); each record
// has its `vehical`, a `_carGMIndex` inside `currentCars`, and is the car found there (else the
// switchboard would drive another node than the one placed); that car carries a
// VehicleController. A level with a "PlayerPoint" volume ends on foot: the vehicles the player
// can leave there need three `sittingCharactersInBuggy`. Every trigger collider below the level
// root is on a node tagged with one of the level's volume tags (an untagged one does nothing when
// entered). Logs one error per fault naming the level and field; returns whether it found none.
bool checkVehicles(const VELevelParameters& level, const std::vector<platform::Ref<platform::Node>>& currentCars);

}  // namespace level_data
