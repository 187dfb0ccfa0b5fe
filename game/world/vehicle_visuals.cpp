#include "game/world/vehicle_visuals.h"

#include <algorithm>
#include <cmath>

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

VehicleLights::Controls VehicleLights::controlsOf(const platform::VehicleController& vehicle) {
  using Gear = platform::VehicleController::Gear;
  return {vehicle.brake(), vehicle.steering(), vehicle.gear(),
          vehicle.isEntered() && vehicle.handBrakeEngaged() && vehicle.gear() != Gear::Neutral};
}

VehicleLights::Lit VehicleLights::lightsFor(const Controls& c, bool hazard, double time) {
  Lit lit;
  lit.brake = c.brake > 0.05f || c.heldStill;
  lit.reverse = c.gear == platform::VehicleController::Gear::Reverse;
  const bool on = blinkPhase(time);
  lit.left = on && (hazard || c.steering < -kTurnSignal);
  lit.right = on && (hazard || c.steering > kTurnSignal);
  return lit;
}

void VehicleLights::start() {
  vehicle_ = vehicleAbove(node());
  for (auto* group : {&brake, &reverse, &left, &right}) show(*group, false);
}

void VehicleLights::update() {
  const auto* vehicle = vehicle_.get();
  if (!vehicle) return;
  // Blinking starts lit when the lever is pushed, as a relay does, not mid-beat.
  const bool signalling = hazard || std::abs(vehicle->steering()) > kTurnSignal;
  const double now = platform::Time::time();
  if (!signalling) blinkStart_ = now;
  lit_ = lightsFor(controlsOf(*vehicle), hazard, now - blinkStart_);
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
    closed_.push_back(n ? n->localPosition() : glm::vec3(0.0f));
  }
  place();
}

void VehicleDoors::setOpen(bool open) { open_ = open; }

void VehicleDoors::update() {
  if (!moving()) return;
  const float step = static_cast<float>(platform::Time::unscaledDeltaTime()) / std::max(seconds, 0.01f);
  openness_ = std::clamp(openness_ + (open_ ? step : -step), 0.0f, 1.0f);
  place();
}

void VehicleDoors::place() {
  // Plug doors: out from the body first, then along it.
  const float out = std::min(1.0f, openness_ * 3.0f);
  const float along = std::clamp((openness_ - 0.2f) / 0.8f, 0.0f, 1.0f);
  for (size_t i = 0; i < leaves.size() && i < closed_.size(); ++i) {
    auto* n = leaves[i].node.get();
    if (!n) continue;
    const glm::vec3& o = leaves[i].openOffset;
    n->setLocalPosition(closed_[i] + glm::vec3(o.x * out, o.y * along, o.z * along));
  }
}
