/*
 * Turns a vehicle's state into visible nodes: lamp groups switched on and off, and door leaves
 * slid between two positions. Each frame the lamps read the controller's controls, add the side of
 * the route's next turn, pass both through a calculation that keeps no state, and show the result.
 * The doors move one openness value towards the requested end and place the leaves from it. Both
 * depend on their start step, which finds the vehicle and its arrow, or records where the leaves
 * stand when closed.
 */
#include "game/world/vehicle_visuals.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/level/check_points_script.h"
#include "platform/core/time.h"

namespace {

platform::VehicleController* vehicleAbove(platform::Node* node) {
  for (; node; node = node->parent())
    if (auto* v = node->getComponent<platform::VehicleController>()) return v;
  return nullptr;
}

void show(const platform::Ref<platform::Node>& group, bool on) {
  if (auto* n = group.get(); n && n->activeSelf() != on) n->setActive(on);
}

}  // namespace

bool VehicleLights::blinkPhase(double time) {
  const double beat = time * kBlinkHz;
  return beat - std::floor(beat) < 0.5;
}

// Leaves routeTurn at 0, since the controller knows nothing of the route; update() fills it in
// before lightsFor() reads it.
VehicleLights::Controls VehicleLights::controlsOf(const platform::VehicleController& vehicle) {
  using Gear = platform::VehicleController::Gear;
  return {vehicle.brake(), vehicle.steering(), vehicle.gear(),
          vehicle.isEntered() && vehicle.handBrakeEngaged() && vehicle.gear() != Gear::Neutral};
}

int VehicleLights::routeTurn(glm::vec3 position, glm::vec3 heading, glm::vec3 next, glm::vec3 afterNext) {
  const glm::vec2 to{next.x - position.x, next.z - position.z};
  const glm::vec2 out{afterNext.x - next.x, afterNext.z - next.z};
  const glm::vec2 ahead{heading.x, heading.z};
  // A near-zero horizontal length has no direction, so the angle below would be meaningless; such
  // input counts as no turn.
  if (glm::length(to) > kTurnNear || glm::length(out) < 1e-3f || glm::length(ahead) < 1e-3f) return 0;
  // Left-handed, y up: +x is to the right of +z.
  const float cross = ahead.y * out.x - ahead.x * out.y, dot = glm::dot(ahead, out);
  // The signed angle from heading to exit: facing +z and leaving towards +x gives cross 1, dot 0,
  // so 90 degrees and a right turn. Leaving along (1, 2) gives about 27 degrees, which is within
  // kTurnAngle, so 0.
  const float degrees = glm::degrees(std::atan2(cross, dot));
  return degrees > kTurnAngle ? 1 : degrees < -kTurnAngle ? -1 : 0;
}

int VehicleLights::routeTurnNow() const {
  const auto* arrow = arrow_.get();
  const auto* vehicle = vehicle_.get();
  if (!arrow || !vehicle || !arrow->node()->activeInHierarchy()) return 0;
  const platform::Node* next = arrow->target.get();
  const auto* link = next ? next->getComponent<CheckPointsScript>() : nullptr;
  const platform::Node* after = link ? link->nextCheckPoint.get() : nullptr;
  if (!after) return 0;
  const platform::Node& body = *vehicle->node();
  return routeTurn(body.position(), body.forward(), next->position(), after->position());
}

VehicleLights::Lit VehicleLights::lightsFor(const Controls& c, bool hazard, double time) {
  Lit lit;
  lit.brake = c.brake > 0.05f || c.heldStill;
  lit.reverse = c.gear == platform::VehicleController::Gear::Reverse;
  const bool on = blinkPhase(time);
  // The route's side counts only while the steering is within kTurnSignal either way.
  const int side = c.steering < -kTurnSignal ? -1 : c.steering > kTurnSignal ? 1 : c.routeTurn;
  lit.left = on && (hazard || side < 0);
  lit.right = on && (hazard || side > 0);
  return lit;
}

void VehicleLights::start() {
  vehicle_ = vehicleAbove(node());
  if (auto* v = vehicle_.get())
    for (size_t i = 0; i < v->node()->childCount(); ++i)
      if (auto* a = v->node()->child(i)->getComponent<ArrowPointing>()) arrow_ = a;
  for (auto* group : {&brake, &reverse, &left, &right}) show(*group, false);
}

void VehicleLights::update() {
  const auto* vehicle = vehicle_.get();
  if (!vehicle) return;
  // Blinking starts lit when the lever is pushed, as a relay does, not mid-beat.
  Controls controls = controlsOf(*vehicle);
  controls.routeTurn = routeTurnNow();
  const bool signalling = hazard || std::abs(controls.steering) > kTurnSignal || controls.routeTurn != 0;
  const double now = platform::Time::time();
  // Holding the start at the present while nothing signals makes the first signalling frame begin
  // at or near phase 0, which is lit.
  if (!signalling) blinkStart_ = now;
  lit_ = lightsFor(controls, hazard, now - blinkStart_);
  blinkOn_ = signalling && blinkPhase(now - blinkStart_);
  show(brake, lit_.brake);
  show(reverse, lit_.reverse);
  show(left, lit_.left);
  show(right, lit_.right);
}

void VehicleDoors::start() {
  closed_.clear();
  for (const auto& leaf : leaves) {
    const auto* n = leaf.node.get();
    // An empty leaf still gets an entry, so that closed_ and leaves share the same indices.
    closed_.push_back(n ? n->localPosition() : glm::vec3(0.0f));
  }
  place();
}

void VehicleDoors::setOpen(bool open) { open_ = open; }

void VehicleDoors::update() {
  if (!moving()) return;
  const float step = static_cast<float>(platform::Time::unscaledDeltaTime()) / std::max(seconds, 0.01f);
  // The clamp lands exactly on 0 or 1, which is what lets moving() turn false. Reversing midway
  // carries on from the current openness.
  openness_ = std::clamp(openness_ + (open_ ? step : -step), 0.0f, 1.0f);
  place();
}

void VehicleDoors::place() {
  // Plug doors: out from the body first, then along it.
  const float out = std::min(1.0f, openness_ * 3.0f);
  // The two moves overlap: at openness 0.2 the leaf is 0.6 out and 0 along, at 0.6 it is fully out
  // and half along.
  const float along = std::clamp((openness_ - 0.2f) / 0.8f, 0.0f, 1.0f);
  for (size_t i = 0; i < leaves.size() && i < closed_.size(); ++i) {
    auto* n = leaves[i].node.get();
    if (!n) continue;
    const glm::vec3& o = leaves[i].openOffset;
    n->setLocalPosition(closed_[i] + glm::vec3(o.x * out, o.y * along, o.z * along));
  }
}
