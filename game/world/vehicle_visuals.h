// What a vehicle shows of its state: lamps and doors (the models are made by scripts/models).
//
// VehicleLights, on a child of a vehicle (the VehicleController is on an ancestor): each frame
//   it shows the lit-lamp groups for the controls of the last step (lightsFor): `brake` while
//   the brake pedal is down or the vehicle stands held by its hand brake in gear, `reverse` in
//   Reverse, and `left` or `right` blinking (kBlinkHz, on for the first half of each beat)
//   while the wheels are turned past kTurnSignal of full lock, or while `hazard` is set (both
//   sides). A group left empty is skipped. `blinkOn()` and `blinks()` tell the tick sound when
//   a lamp lights.
//   With the wheels straight they also blink for the route's next turn (routeTurn): the
//   vehicle's guide arrow (an ArrowPointing on a child of the vehicle, shown) aims at the next
//   checkpoint; when that one is nearer than kTurnNear and the route leaves it (towards the
//   checkpoint after it) more than kTurnAngle off the vehicle's heading, the lamps of that side
//   blink. The wheels turned the other way win: the driver signals what they do.
//
// VehicleDoors, on a vehicle's door group: `leaves` are door nodes, each with `openOffset`,
//   the move from where it stands in the scene (closed) to open. setOpen(true) opens them over
//   `seconds` (unscaled: a paused game still finishes the move it started), false closes them;
//   `openness()` is 0 closed to 1 open, `moving()` while on the way. Doors start closed.
//
// Main thread only; neither allocates per frame.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "game/level/arrow_pointing.h"
#include "platform/core/node.h"
#include "platform/vehicle/vehicle.h"

class VehicleLights final : public platform::Behaviour {
  BD_TYPE(VehicleLights)
 public:
  static constexpr float kTurnSignal = 0.3f;  // of full lock
  static constexpr double kBlinkHz = 1.5;
  static constexpr float kTurnNear = 40.0f;   // metres to the checkpoint where the route turns
  static constexpr float kTurnAngle = 30.0f;  // degrees

  platform::Ref<platform::Node> brake, reverse, left, right;
  bool hazard = false;

  struct Lit {
    bool brake = false, reverse = false, left = false, right = false;
    bool operator==(const Lit&) const = default;
  };
  // What the lamps follow, as of a vehicle's last step.
  struct Controls {
    float brake = 0;     // 0..1
    float steering = 0;  // -1..1 of full lock
    platform::VehicleController::Gear gear = platform::VehicleController::Gear::Neutral;
    bool heldStill = false;  // inside, hand brake on, in gear
    int routeTurn = 0;       // the route's next turn: -1 left, 1 right, 0 none near
  };
  static Controls controlsOf(const platform::VehicleController& vehicle);
  // The side the route turns to at `next` (world positions; the heading is the vehicle's
  // forward), 0 when it is farther than kTurnNear or goes on within kTurnAngle.
  static int routeTurn(glm::vec3 position, glm::vec3 heading, glm::vec3 next, glm::vec3 afterNext);
  // The lamps for `controls`, `time` seconds into the blinking.
  static Lit lightsFor(const Controls& controls, bool hazard, double time);
  static bool blinkPhase(double time);

  bool blinks() const { return lit_.left || lit_.right; }
  bool blinkOn() const { return blinkOn_; }
  const Lit& lit() const { return lit_; }

  void fields(platform::FieldVisitor& v) override {
    v("brake", brake);
    v("reverse", reverse);
    v("left", left);
    v("right", right);
    v("hazard", hazard);
  }

 protected:
  void start() override;
  void update() override;

 private:
  int routeTurnNow() const;
  platform::Ref<platform::VehicleController> vehicle_;
  platform::Ref<ArrowPointing> arrow_;  // the vehicle's guide arrow, if it has one
  Lit lit_;
  bool blinkOn_ = false;
  double blinkStart_ = 0;  // blinking starts on a lit beat
};

struct DoorLeaf {
  platform::Ref<platform::Node> node;
  glm::vec3 openOffset{0.0f};
  void fields(platform::FieldVisitor& v) {
    v("node", node);
    v("openOffset", openOffset);
  }
};

class VehicleDoors final : public platform::Behaviour {
  BD_TYPE(VehicleDoors)
 public:
  std::vector<DoorLeaf> leaves;
  float seconds = 0.8f;

  void setOpen(bool open);
  bool isOpen() const { return open_; }
  float openness() const { return openness_; }
  bool moving() const { return open_ ? openness_ < 1.0f : openness_ > 0.0f; }

  void fields(platform::FieldVisitor& v) override {
    v("leaves", leaves);
    v("seconds", seconds);
  }

 protected:
  void start() override;
  void update() override;

 private:
  void place();
  std::vector<glm::vec3> closed_;  // each leaf's closed position, from the scene
  bool open_ = false;
  float openness_ = 0.0f;
};
