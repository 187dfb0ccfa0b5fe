// VehicleSounds: the sounds of a driven vehicle, on its node or a child (the VehicleController
// is on an ancestor). Each field is an AudioSource with its clip (assets/audio, made by
// scripts/make_vehicle_sounds.py); an empty one is skipped. `lights` and `doors`, when empty,
// are the vehicle's own (the first below its node; without a vehicle, below this node's parent).
//
//   engine       loops while the player is inside; its pitch follows the engine's speed
//                (engineSpeed: road speed through an automatic gearbox of kGears, plus the
//                throttle), its volume the throttle.
//   horn         loops while the horn key is held inside (bindings.h's Horn row: H, pad LB).
//   turnTick     one tick each time a turn lamp lights or goes out (VehicleLights, `lights`).
//   airBrake     once when the vehicle comes to a stop on the brake from above kAirBrakeKmh.
//   reverseBeep  loops while in Reverse.
//   tyres        loops while the vehicle corners hard: above kTyresKmh with the wheels past
//                kTyresSteer of full lock; louder with speed.
//   door         once each time `doors` start to open or close.
//   ambience     the city's hum: loops while this vehicle is the one the player is in.
//
// Every source is muted while the SOUND flag is off (GTConstants::IsSoundOn, read each frame),
// so switching it in the pause menu takes effect at once; the MUSIC flag is the sound
// manager's. Nothing plays while the vehicle is outside the player's hands except the doors.
// Main thread only; nothing is allocated per frame.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/node.h"
#include "platform/vehicle/vehicle.h"

class VehicleLights;
class VehicleDoors;

class VehicleSounds final : public platform::Behaviour {
  BD_TYPE(VehicleSounds)
 public:
  static constexpr int kGears = 4;
  static constexpr float kAirBrakeKmh = 8.0f;
  static constexpr float kTyresKmh = 25.0f;
  static constexpr float kTyresSteer = 0.6f;

  platform::Ref<platform::AudioSource> engine, horn, turnTick, airBrake, reverseBeep, tyres, door, ambience;
  platform::Ref<VehicleLights> lights;
  platform::Ref<VehicleDoors> doors;

  // The engine's speed, 0 (idle) to 1 (the top of a gear at full throttle), for `kmh` of road
  // speed on a vehicle with `topKmh`, at `throttle` (0..1 either way).
  static float engineSpeed(float kmh, float topKmh, float throttle);
  // The engine loop's playback rate for an engine speed.
  static float enginePitch(float speed) { return 0.7f + 1.1f * speed; }

  void fields(platform::FieldVisitor& v) override {
    v("engine", engine);
    v("horn", horn);
    v("turnTick", turnTick);
    v("airBrake", airBrake);
    v("reverseBeep", reverseBeep);
    v("tyres", tyres);
    v("door", door);
    v("ambience", ambience);
    v("lights", lights);
    v("doors", doors);
  }

 protected:
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  void loop(const platform::Ref<platform::AudioSource>& source, bool on);
  platform::Ref<platform::VehicleController> vehicle_;
  bool tickLit_ = false, doorsOpen_ = false;
  float fastestSinceStop_ = 0;  // km/h
};
