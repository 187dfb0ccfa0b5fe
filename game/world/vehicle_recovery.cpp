/*
 * Watches the driven vehicle each frame, runs one clock per kind of trouble and puts the vehicle
 * back on its route when a clock runs out or the reset key is pressed. `remember` must record the
 * entry pose and the arrow's target before `routePose` can tell whether a point has been passed
 * since. Both `update` and `recover` therefore call it as soon as the driven vehicle differs from
 * the watched one.
 */
#include "game/world/vehicle_recovery.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "game/level/arrow_pointing.h"
#include "game/level/check_points_script.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/switch_state.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"
#include "platform/vehicle/vehicle.h"

namespace {
constexpr float kUprightLimit = 0.34f;  // cos 70 degrees: leaning further counts as over
constexpr float kStandingKmh = 2.0f;
constexpr float kLift = 0.1f;  // put down a hair above the entry height, so no wheel starts in the road

const char* reasonName(VehicleRecovery::Reason reason) {
  switch (reason) {
    case VehicleRecovery::Reason::UpsideDown: return "upside down";
    case VehicleRecovery::Reason::Stuck: return "stuck";
    case VehicleRecovery::Reason::BelowGround: return "below the ground";
    case VehicleRecovery::Reason::ResetKey: return "reset key";
  }
  return "?";
}

// Null when any link is missing: no handler, no arrow, no ArrowPointing or no target. `routePose`
// then falls back to the entry pose.
platform::Node* arrowTarget(const platform::VehicleController& vehicle) {
  auto* handler = vehicle.getComponent<VECarTriggerHandler>();
  auto* arrow = handler ? handler->arrow.get() : nullptr;
  auto* pointing = arrow ? arrow->getComponent<ArrowPointing>() : nullptr;
  return pointing ? pointing->target.get() : nullptr;
}
}  // namespace

const char* VehicleRecovery::message(Reason reason) {
  switch (reason) {
    case Reason::UpsideDown: return "OVERTURNED: BACK ON THE ROAD";
    case Reason::Stuck: return "STUCK: BACK ON THE ROAD";
    case Reason::BelowGround: return "OFF THE WORLD: BACK ON THE ROAD";
    case Reason::ResetKey: return "RESET: BACK ON THE ROAD";
  }
  return "BACK ON THE ROAD";
}

void VehicleRecovery::fields(platform::FieldVisitor& v) {
  v("upsideDownSeconds", upsideDownSeconds);
  v("stuckSeconds", stuckSeconds);
  v("belowGroundSeconds", belowGroundSeconds);
  v("groundLevel", groundLevel);
  v("resetKey", resetKey);
}

void VehicleRecovery::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("recoveries", recoveries_);
}

void VehicleRecovery::remember(platform::VehicleController& vehicle) {
  watched_ = &vehicle;
  entry_ = {vehicle.node()->position(), vehicle.node()->rotation()};
  entryTarget_ = arrowTarget(vehicle);
  clearClocks();
}

VehicleRecovery::Pose VehicleRecovery::routePose(platform::VehicleController& vehicle) const {
  platform::Node* target = arrowTarget(vehicle);
  auto* level = VELevelParameters::instance.get();
  // An arrow still aiming where it did on entry means that no point has been passed yet.
  if (!target || !level || target == entryTarget_.get()) return entry_;
  std::vector<CheckPointsScript*> points;
  level->node()->getComponentsInChildren(points, true);
  for (CheckPointsScript* point : points) {
    if (point->nextCheckPoint.get() != target) continue;
    const glm::vec3 at = point->node()->position();
    const glm::vec3 to = target->position();
    const glm::vec2 along(to.x - at.x, to.z - at.z);
    // The height comes from the entry pose, so a checkpoint node placed above or below the road
    // does not lift or sink the vehicle.
    Pose pose{{at.x, entry_.position.y, at.z}, entry_.rotation};
    // Closer than half a metre on the ground plane the direction means little, so the entry
    // rotation stays. `along.y` holds the z difference: a target straight along +x gives atan2(1,
    // 0), a yaw of 90 degrees.
    if (glm::length(along) > 0.5f)
      pose.rotation = glm::angleAxis(std::atan2(along.x, along.y), glm::vec3(0, 1, 0));  // yaw 0 faces +z
    return pose;
  }
  return entry_;
}

bool VehicleRecovery::recover(Reason reason) {
  auto* board = SwitchState::instance.get();
  auto* vehicle = board ? board->drivenVehicle() : nullptr;
  if (!vehicle) return false;
  // A call from outside can come before `update` has seen this vehicle. The entry pose is then
  // where it stands now, not one left from another vehicle.
  if (watched_.get() != vehicle) remember(*vehicle);
  const Pose pose = routePose(*vehicle);
  vehicle->placeAt(pose.position + glm::vec3(0, kLift, 0), pose.rotation);
  // Without this a clock already past its limit would fire again on the next frame if the pedal
  // were still held.
  clearClocks();
  ++recoveries_;
  platform::log::info(vehicle->node()->path() + ": put back on the route (" + reasonName(reason) + ")");
  onRecovered.raise(reason);
  return true;
}

void VehicleRecovery::update() {
  auto* board = SwitchState::instance.get();
  auto* vehicle = board ? board->drivenVehicle() : nullptr;
  if (!vehicle) {
    // Forgetting the vehicle makes the next entry, even into the same one, record a new pose.
    watched_.reset();
    return;
  }
  if (watched_.get() != vehicle) remember(*vehicle);
  auto* body = vehicle->getComponent<platform::Rigidbody>();
  // This comes before the key test, so the reset key does nothing either while the body is held.
  if (body && body->isKinematic) {
    clearClocks();
    return;
  }
  // Time stands behind the pause panel and the result screens: no clock runs, no key resets.
  const auto dt = static_cast<float>(platform::Time::deltaTime());
  if (dt <= 0) return;
  if (platform::Input::getKeyDown(resetKey)) {
    recover(Reason::ResetKey);
    return;
  }
  const platform::Node& n = *vehicle->node();
  // The y of the rotated up axis is the cosine of the lean: 1 upright, 0 on its side, -1 on its
  // roof. A lean of 60 degrees gives 0.5 and passes; 75 gives 0.26 and counts as over.
  const bool over = (n.rotation() * glm::vec3(0, 1, 0)).y < kUprightLimit;
  const bool stuck = std::abs(vehicle->throttle()) > 0.3f && std::abs(vehicle->speedKmh()) < kStandingKmh &&
                     !vehicle->handBrakeEngaged();
  const bool below = n.position().y < groundLevel;
  // Each clock needs an unbroken run: 2.9 seconds over and then one upright frame start again from
  // 0.
  upsideDown_ = over ? upsideDown_ + dt : 0;
  // Held at 0 while over, so spinning the wheels on its roof is reported as overturned and not as
  // stuck.
  stuck_ = stuck && !over ? stuck_ + dt : 0;
  below_ = below ? below_ + dt : 0;
  // At most one recovery a frame. Falling is tested first, so a vehicle that tumbles off the world
  // gets that reason.
  if (below_ >= belowGroundSeconds)
    recover(Reason::BelowGround);
  else if (upsideDown_ >= upsideDownSeconds)
    recover(Reason::UpsideDown);
  else if (stuck_ >= stuckSeconds)
    recover(Reason::Stuck);
}
