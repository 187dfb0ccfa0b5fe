/*
 * Drives a vehicle's audio sources from its state each frame. Loops follow conditions such as
 * being entered, reversing or cornering, while one-shots fire on a change: doors moving, lamps
 * blinking, a stop on the brake. `start` finds the controller, lamps and doors that `update` then
 * reads, and a missing source or part just drops its sound.
 */
#include "game/world/vehicle_sounds.h"

#include <algorithm>
#include <cmath>

#include "game/state/gt_constants.h"
#include "game/world/vehicle_visuals.h"
#include "platform/input/bindings.h"
#include "platform/input/input.h"

// Returns 0 to 1. With no throttle, the end of a gear gives 0.8 and the start of the next 0.8 *
// 0.33, about 0.26. Standing at full throttle gives 0.2.
float VehicleSounds::engineSpeed(float kmh, float topKmh, float throttle) {
  // Each gear spans an equal share of the top speed; within it the engine winds up from a
  // third of its range, so a change up drops the note and the next gear climbs again.
  const float top = std::max(topKmh, 1.0f);
  const float along = std::clamp(std::abs(kmh) / top, 0.0f, 1.0f) * kGears;
  // At top speed `along` equals `kGears`, one past the last gear; the cap keeps the last gear,
  // fully wound up.
  const float gear = std::min(std::floor(along), static_cast<float>(kGears - 1));
  const float inGear = std::clamp(along - gear, 0.0f, 1.0f);
  const float wound = gear == 0 ? inGear : 0.33f + 0.67f * inGear;
  return std::clamp(0.8f * wound + 0.2f * std::clamp(std::abs(throttle), 0.0f, 1.0f), 0.0f, 1.0f);
}

void VehicleSounds::start() {
  // The nearest controller wins, starting at this node and going up.
  for (auto* n = node(); n && !vehicle_; n = n->parent())
    if (auto* v = n->getComponent<platform::VehicleController>()) vehicle_ = v;
  // The vehicle's own lamps and doors; without a controller, those beside this node.
  platform::Node* own = vehicle_ ? vehicle_->node() : node()->parent();
  if (!own) own = node();
  if (!lights.get()) lights = own->getComponentInChildren<VehicleLights>(true);
  if (!doors.get()) doors = own->getComponentInChildren<VehicleDoors>(true);
}

void VehicleSounds::loop(const platform::Ref<platform::AudioSource>& ref, bool on) {
  auto* source = ref.get();
  if (!source) return;
  // Play is called only when the source is silent, since calling it each frame would restart the
  // clip.
  if (on && !source->isPlaying()) {
    source->loop = true;
    source->play();
  } else if (!on && source->isPlaying()) {
    source->stop();
  }
}

void VehicleSounds::update() {
  const bool sound = GTConstants::IsSoundOn();
  // Muted instead of stopped, so running loops carry on unheard and come back when sound is
  // switched on.
  for (auto* ref : {&engine, &horn, &turnTick, &airBrake, &reverseBeep, &tyres, &door, &ambience})
    if (auto* s = ref->get()) s->mute = !sound;

  // Sounds on opening and on closing, whether or not anyone is in the vehicle.
  if (auto* d = doors.get(); d && d->isOpen() != doorsOpen_) {
    doorsOpen_ = d->isOpen();
    if (auto* s = door.get()) s->play();
  }
  const auto* vehicle = vehicle_.get();
  const bool inside = vehicle && vehicle->isEntered();
  const float kmh = vehicle ? vehicle->speedKmh() : 0.0f;
  const auto gear = vehicle ? vehicle->gear() : platform::VehicleController::Gear::Neutral;

  loop(ambience, inside);
  loop(engine, inside);
  if (auto* e = engine.get(); e && inside) {
    const float top = gear == platform::VehicleController::Gear::Reverse ? vehicle->reverseSpeed : vehicle->topSpeed;
    const float speed = engineSpeed(kmh, top, vehicle->throttle());
    e->pitch = enginePitch(speed);
    e->volume = 0.45f + 0.4f * std::abs(vehicle->throttle());
  }
  const auto& hornRow = platform::Input::binding(platform::Input::Action::Horn);
  loop(horn, inside && platform::Input::getKey(hornRow.keys[0]));
  loop(reverseBeep, inside && gear == platform::VehicleController::Gear::Reverse);
  const bool cornering = inside && std::abs(kmh) > kTyresKmh && std::abs(vehicle->steering()) > kTyresSteer;
  loop(tyres, cornering);
  // Full volume from 60 km/h: 30 gives 0.5, and below 18 it stays at 0.3.
  if (auto* t = tyres.get(); t && cornering) t->volume = std::clamp(std::abs(kmh) / 60.0f, 0.3f, 1.0f);

  if (auto* l = lights.get()) {
    const bool lit = l->blinkOn();
    if (lit != tickLit_) {
      // Tracked even when nobody is inside, so getting in does not tick for an old change.
      tickLit_ = lit;
      if (auto* s = turnTick.get(); s && inside) s->play();
    }
  }
  // The air brake lets go with a hiss when the vehicle stops on the brake.
  if (!inside) return;
  fastestSinceStop_ = std::max(fastestSinceStop_, std::abs(kmh));
  if (std::abs(kmh) < 0.5f) {
    if (fastestSinceStop_ > kAirBrakeKmh && vehicle->brake() > 0.05f)
      if (auto* s = airBrake.get()) s->play();
    // Cleared on every stop, braked or not, so the hiss comes once and needs a new run above
    // `kAirBrakeKmh`.
    fastestSinceStop_ = 0;
  }
}

void VehicleSounds::onDisable() {
  // `update` no longer runs to end these loops; the one-shots are left to play out.
  for (auto* ref : {&engine, &horn, &reverseBeep, &tyres, &ambience})
    if (auto* s = ref->get()) s->stop();
}
