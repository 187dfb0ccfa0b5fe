// The level parameter object and its vehicle records.
//
// Each level root node (under the Gameplay scene's level container, inactive until chosen)
// carries one VELevelParameters whose fields are level data set in the scene file. When a level
// root is first activated its VELevelParameters claims the static `instance`, which the level's
// trigger handlers and the level flow read. `instance` is a Ref: after the Gameplay scene
// unloads it resolves to null, never to a dead object.
//
// VehicalInfo is a plain record held by value in `_vehicles`: the vehicle node as placed in the
// level and its index in the driver/vehicle switchboard's list of driveable cars (two records
// with the same `_carGMIndex` stand for the same car).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/node.h"

struct VehicalInfo {
  platform::Ref<platform::Node> vehical;  // may be empty
  int32_t _carGMIndex = 0;

  void fields(platform::FieldVisitor& v) {
    v("vehical", vehical);
    v("_carGMIndex", _carGMIndex);
  }
};

class VELevelParameters final : public platform::Behaviour {
  BD_TYPE(VELevelParameters)
 public:
  static inline platform::Ref<VELevelParameters> instance;

  bool _startFromVehical = false;
  bool _haveCutScene = false;
  bool _havePassengers = false;
  int32_t cutSceneTime = 5;
  int32_t _intermediateCutSceneTime = 5;
  float _changeCarCutSceneTime = 5.0f;
  platform::Ref<platform::Node> _cutScene;
  platform::Ref<platform::Node> _intermediateCutScene;  // may be empty
  platform::Ref<platform::Node> _cutSceneChangeCar;     // may be empty
  platform::Ref<platform::Node> _playerPos;             // start pose on foot, may be empty
  platform::Ref<platform::Node> _carPos;                // start pose of the current vehicle, may be empty
  platform::Ref<platform::Node> _changeCarPos;          // where the next vehicle waits, may be empty
  platform::Ref<platform::Node> _carPoint;              // boarding marker, may be empty
  platform::Ref<platform::Node> _character;             // may be empty
  std::vector<VehicalInfo> _vehicles;                   // in the order the player uses them
  platform::Ref<platform::Node> _destination;
  platform::Ref<platform::Node> _playerFootPrints;      // may be empty
  platform::Ref<platform::Node> _vehicleFootPrints;     // may be empty
  platform::Ref<platform::Node> _passengers;            // may be empty
  int32_t _activeVehicleIndex = 0;
  // How many of the first vehicle's seated characters (VECarTriggerHandler's
  // sittingCharactersInBuggy) ride from the start: the passengers a drop-off level begins with.
  int32_t _seatedAtStart = 0;

  // Record i of `_vehicles`, or null when the level has no such record.
  VehicalInfo* vehicleRecord(int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < _vehicles.size() ? &_vehicles[static_cast<size_t>(i)] : nullptr;
  }

  void fields(platform::FieldVisitor& v) override {
    v("_startFromVehical", _startFromVehical);
    v("_haveCutScene", _haveCutScene);
    v("_havePassengers", _havePassengers);
    v("cutSceneTime", cutSceneTime);
    v("_intermediateCutSceneTime", _intermediateCutSceneTime);
    v("_changeCarCutSceneTime", _changeCarCutSceneTime);
    v("_cutScene", _cutScene);
    v("_intermediateCutScene", _intermediateCutScene);
    v("_cutSceneChangeCar", _cutSceneChangeCar);
    v("_playerPos", _playerPos);
    v("_carPos", _carPos);
    v("_changeCarPos", _changeCarPos);
    v("_carPoint", _carPoint);
    v("_character", _character);
    v("_vehicles", _vehicles);
    v("_destination", _destination);
    v("_playerFootPrints", _playerFootPrints);
    v("_vehicleFootPrints", _vehicleFootPrints);
    v("_passengers", _passengers);
    v("_activeVehicleIndex", _activeVehicleIndex);
    v("_seatedAtStart", _seatedAtStart);
  }

 protected:
  void awake() override { instance = this; }
};
