// VehicleRecovery: puts the vehicle the player drives back on its route when it cannot go on.
//
// Each frame while the player is at the wheel (SwitchState::drivenVehicle) and time runs, it
// watches the vehicle for three troubles, each of which must last a while so that a bump, a
// wheelie or a slow start is left alone:
//
//   upside down   its up axis leans more than about 70 degrees from the world's up (on its
//                 side counts: it cannot drive), for `upsideDownSeconds`;
//   stuck         the pedal drives the engine (VehicleController::throttle) but the vehicle
//                 stands, hand brake off, for `stuckSeconds` (wedged against a wall, wheels
//                 in the air);
//   below ground  its node is under `groundLevel` (fell through or off the world), for
//                 `belowGroundSeconds`.
//
// The RESET key (`resetKey`, Backspace; the pad's Back button is bound to it) does the same at
// once. A vehicle held kinematic by the game (a bus at a stop) is never judged.
//
// WHERE IT GOES  The last point of its route it passed: the guide arrow (VECarTriggerHandler's
// `arrow`) aims at the route's next point, and the level's CheckPointsScript that names that
// point as its successor is the last one passed. The vehicle is put there, upright, facing the
// next point, at the height it was entered at, standing (VehicleController::placeAt). Until it
// passes a point after the player took the wheel (or where no such checkpoint exists) it goes
// back to the pose where the player took the wheel.
//
// Each recovery raises `onRecovered` with the reason (the driving UI shows `message(reason)`)
// and logs one line. Scaled time: a paused level or a dialog at time scale 0 stops the clocks.
// One per Gameplay scene, on a node of its own; main thread only; nothing allocated per frame.
#pragma once

#include <cstdint>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/event.h"
#include "platform/core/node.h"

namespace platform {
class VehicleController;
}

class VehicleRecovery final : public platform::Behaviour {
  BD_TYPE(VehicleRecovery)
 public:
  enum class Reason : int32_t { UpsideDown, Stuck, BelowGround, ResetKey };
  static inline platform::Event<Reason> onRecovered;
  // What the driving UI says after a recovery, in its capitals.
  static const char* message(Reason reason);

  float upsideDownSeconds = 3.0f;
  float stuckSeconds = 5.0f;
  float belowGroundSeconds = 1.0f;
  float groundLevel = -3.0f;  // world y, metres
  std::string resetKey = "backspace";

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  // Puts the driven vehicle back now, for `reason`; false when nobody drives.
  bool recover(Reason reason);

 protected:
  void update() override;

 private:
  struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
  };
  void remember(platform::VehicleController& vehicle);
  Pose routePose(platform::VehicleController& vehicle) const;
  void clearClocks() { upsideDown_ = stuck_ = below_ = 0; }

  platform::Ref<platform::VehicleController> watched_;  // the vehicle the clocks and entry are of
  Pose entry_;                                          // where the player took its wheel
  platform::Ref<platform::Node> entryTarget_;           // what the arrow aimed at then
  float upsideDown_ = 0, stuck_ = 0, below_ = 0;
  int32_t recoveries_ = 0;
};
