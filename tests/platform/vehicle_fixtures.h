// Shared pieces of the vehicle tests: an engine over the game's own assets (the vehicle
// prefabs), a flat 400 x 400 m floor, and a driver that feeds the named axes and keys.
#pragma once

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene_data.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/runtime/runtime.h"
#include "platform/vehicle/vehicle.h"
#include "tests/support/temp_dir.h"

namespace vehicletest {

constexpr double kStep = 0.02;

struct Road {
  bdtest::TempDir data;
  platform::StandardEngine engine{
      {.dataDir = data.path(), .assetsDir = std::filesystem::path(BUSDUTY_SOURCE_DIR) / "assets", .headless = true}};
  platform::Node* floor = nullptr;
  platform::Node* vehicle = nullptr;
  platform::VehicleController* controller = nullptr;
  double odometer = 0;  // metres driven on the ground plane, across the road's wrap-arounds
  bool wrap = true;     // the floor is an endless road: a vehicle near its edge is moved back

  // The floor's top is at y = 0; `slope` tilts it (degrees, nose up for a vehicle facing +Z).
  explicit Road(const std::string& prefab = "", float slope = 0) {
    floor = platform::Node::create("Floor");
    floor->setPosition({0, -1, 0});
    floor->setEulerAngles({-slope, 0, 0});
    floor->addComponent<platform::BoxCollider>()->size = {400, 2, 400};
    if (!prefab.empty()) place(prefab, {0, 0, 0}, slope);
  }

  platform::VehicleController* place(const std::string& prefab, const glm::vec3& at, float slope = 0) {
    vehicle = platform::scene_data::instantiatePrefab("vehicles/" + prefab);
    if (!vehicle) return nullptr;
    // Resting height: its lowest wheel's unloaded centre and radius above the floor.
    controller = vehicle->getComponent<platform::VehicleController>();
    float lowest = 0;
    for (const auto& w : controller->wheels) lowest = std::min(lowest, w.position.y);
    vehicle->setEulerAngles({-slope, 0, 0});
    vehicle->setPosition(at + glm::vec3(0, controller->wheelRadius - lowest + 0.05f, 0));
    return controller;
  }

  static void axes(float vertical, float horizontal) {
    platform::Input::internal::setAxis("Vertical", vertical);
    platform::Input::internal::setAxis("Horizontal", horizontal);
  }
  static void handBrakeKey(bool down) { platform::Input::internal::setKey("space", down); }

  glm::vec3 ground() const {
    const glm::vec3 p = vehicle->position();
    return {p.x, 0, p.z};
  }

  void step() {
    const glm::vec3 before = ground();
    engine.step(kStep);
    odometer += glm::length(ground() - before);
    if (!wrap) return;
    glm::vec3 p = vehicle->position();
    bool moved = false;
    for (float* axis : {&p.x, &p.z})
      if (std::abs(*axis) > 170) {
        *axis -= std::copysign(340.0f, *axis);
        moved = true;
      }
    if (moved) vehicle->setPosition(p);  // the body keeps its velocity
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  void seconds(double s) { steps(static_cast<int>(std::lround(s / kStep))); }
  float speed() const { return controller->speedKmh(); }
};

}  // namespace vehicletest
