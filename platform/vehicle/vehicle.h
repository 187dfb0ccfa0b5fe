// Drivable vehicles on Bullet's raycast vehicle: a VehicleController on a node that carries a
// Rigidbody and its colliders (the chassis), with visual wheels as child nodes.
//
// DRIVING (only while entered, `isEntered()`; otherwise no input is read and the engine idles)
//   "Vertical"   > 0  in Drive: throttle forward. Rolling backwards it brakes first; once the
//                     vehicle stands it shifts to Drive.
//                < 0  in Reverse: throttle backwards (up to reverseSpeed). Rolling forwards it
//                     brakes; once it has stood for `shiftDelay` with the pedal still held it
//                     shifts to Reverse, so braking to a stop never lurches straight backwards.
//   "Horizontal"      steering, -1 left .. 1 right, on the `steer` wheels up to maxSteerAngle
//                     (from a quarter of top speed on, narrowing to highSpeedSteerAngle at top
//                     speed). The wheels turn towards the input at steerRate (full lock per
//                     second) and come back to the centre twice as fast, so a key tap is a
//                     small, short turn and not a jerk.
//   "space"           hand brake on the `handBrake` wheels.
//   The drive force is maxMotorTorque / wheelRadius per driven wheel, full up to 75% of
//   topSpeed and fading to none at topSpeed; air drag (drag x speed^2) and rolling resistance
//   (rollingResistance x weight) act on the chassis, and off the throttle in gear, rolling the
//   gear's way, engine braking (engineBraking x weight) too.
//
// GEARS  Neutral until the pedal first asks for a direction after EnterVehicle(); Drive or
//   Reverse from then on (`gear()`), kept while coasting; back to Neutral on ExitVehicle().
//
// ENTER AND EXIT
//   EnterVehicle(): the player counts as inside; of `cameras` exactly the one at
//   `currentCameraIndex` is active; the hand brake follows the key again.
//   ExitVehicle(): the player counts as outside; every camera is inactive; throttle, brake and
//   steering go to rest and the hand brake is engaged; standing in gear, every wheel is held.
//   A vehicle never entered is parked the same way. The camera index is kept across exits; ChangeCamera() moves it on.
//   What the player does on foot is the game's switchboard's business, not this one's.
//
// WHEN FIELDS ARE READ
//   Wheels, radius and suspension are read when the vehicle is built: the first fixed step its
//   body is in the physics world, and again whenever the physics module rebuilds that body.
//   Everything else is read each fixed step. `mass` (when positive) is written to the node's
//   Rigidbody. Positions are metres in the vehicle node's space, +Z forward, +Y up.
//   While its Rigidbody is kinematic (held by the game) the vehicle is not driven and is built
//   again when the body is dynamic once more; a node without a Rigidbody is one logged error.
//
// CENTRE OF MASS
//   The physics body turns about its node's origin. `centerOfMass` moves the point the wheel
//   forces act about: each step the vehicle adds the turning impulse those forces would have
//   had about that point, which is what a lower or shifted mass centre does to roll, pitch and
//   the load on each axle.
//
// STEPPING
//   The VehicleModule ("vehicle", attached after "physics") steps every vehicle right after the
//   physics world's step, where Bullet itself runs its actions, and writes the wheel nodes'
//   poses (suspension travel, steering, spin). A parked vehicle asleep in the physics world
//   costs nothing until its input changes or something wakes it. Nothing is allocated per step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace platform {

struct VehicleWheel {
  Ref<Node> node;             // the visual wheel (optional): a descendant of the vehicle node
  glm::vec3 position{0.0f};   // the wheel's centre with its spring unloaded
  bool steer = false;
  bool drive = false;
  bool handBrake = false;
  void fields(FieldVisitor& v) {
    v("node", node);
    v("position", position);
    v("steer", steer);
    v("drive", drive);
    v("handBrake", handBrake);
  }
};

struct VehicleSuspension {
  float restLength = 0.3f;          // spring length unloaded, m
  float stiffness = 20.0f;          // per kg of vehicle: force = stiffness x compression x mass
  float compressionDamping = 2.0f;  // per kg of vehicle, against the spring's speed (N s/m/kg)
  float relaxationDamping = 3.0f;
  float travel = 0.25f;             // the most it compresses or extends from restLength, m
  float maxForce = 0.0f;            // N per wheel; 0: four times the wheel's share of the weight
  void fields(FieldVisitor& v) {
    v("restLength", restLength);
    v("stiffness", stiffness);
    v("compressionDamping", compressionDamping);
    v("relaxationDamping", relaxationDamping);
    v("travel", travel);
    v("maxForce", maxForce);
  }
};

class VehicleController final : public Behaviour {
  BD_TYPE(VehicleController)
 public:
  float mass = 1500.0f;                  // kg, written to the Rigidbody; 0 keeps the Rigidbody's
  glm::vec3 centerOfMass{0.0f};          // offset from the node's origin
  std::vector<VehicleWheel> wheels;
  float wheelRadius = 0.35f;
  VehicleSuspension suspension;
  float frictionSlip = 1.2f;             // grip: the wheel's force before it slides, per unit of load
  float rollInfluence = 0.1f;            // 0..1: how much side forces roll the body
  float maxMotorTorque = 400.0f;         // N m per driven wheel
  float maxBrakeTorque = 1500.0f;        // N m per wheel
  float handBrakeTorque = 3000.0f;       // N m per hand-brake wheel
  float maxSteerAngle = 35.0f;           // degrees, at rest
  float highSpeedSteerAngle = 10.0f;     // degrees, at top speed
  float steerRate = 2.0f;                // full lock per second
  float topSpeed = 150.0f;               // km/h forward
  float reverseSpeed = 20.0f;            // km/h backwards
  float drag = 0.4f;                     // air: N per (m/s)^2
  float rollingResistance = 0.012f;      // of the vehicle's weight
  float engineBraking = 0.0f;            // of the vehicle's weight, in gear off the throttle
  float shiftDelay = 0.25f;              // s standing with the pedal held before Reverse or Drive
  std::vector<Ref<Node>> cameras;        // the vehicle's own cameras
  int32_t currentCameraIndex = 0;

  VehicleController();
  void fields(FieldVisitor& v) override;
  void inspect(FieldVisitor& v) override;

  enum class Gear : int32_t { Neutral, Drive, Reverse };

  void EnterVehicle();
  void ExitVehicle();
  // The next camera (wrapping); shown at once while entered.
  void ChangeCamera();

  bool isEntered() const { return entered_; }
  bool handBrakeEngaged() const { return handBrake_; }
  // Signed forward speed, km/h, as of the last step.
  float speedKmh() const { return speedKmh_; }
  // The controls as of the last step: throttle -1..1 (negative: reverse), brake 0..1, steering
  // -1..1 (the wheels' angle as a fraction of full lock).
  float throttle() const { return throttle_; }
  float brake() const { return brake_; }
  float steering() const { return steering_; }
  Gear gear() const { return gear_; }
  // "N", "D" or "R", as a gear lever shows it.
  static const char* gearName(Gear gear);

  // Puts the vehicle at `position` (its node's origin, world) turned to `rotation`, standing:
  // no speed, no spin, wheels straight, springs unloaded, in its current gear. For code that
  // rescues a vehicle (upside down, stuck, fallen off the world); the body follows at the next
  // fixed step.
  void placeAt(const glm::vec3& position, const glm::quat& rotation);

  // What is wrong with the fields ("wheelRadius: must be positive"); empty when nothing is.
  std::string check() const;

 private:
  friend class VehicleModule;
  void showCameras();
  int32_t slot_ = -1;
  bool entered_ = false;
  bool handBrake_ = true;
  float speedKmh_ = 0, throttle_ = 0, brake_ = 0, steering_ = 0;
  Gear gear_ = Gear::Neutral;
  float standing_ = 0;  // s standing with the pedal held against the gear
};


class VehicleModule final : public Module {
 public:
  VehicleModule();
  ~VehicleModule() override;
  const char* name() const override { return "vehicle"; }
  void attach(Engine& engine) override;
  void fixedStep(double fixedDelta) override;
  void detach(Engine& engine) override;

  void track(VehicleController& controller);
  // The body and Bullet's vehicle of `controller` stop where they are (VehicleController::placeAt).
  void halt(VehicleController& controller);
  // Vehicles built in the physics world, and of those the ones stepped at the last step.
  int32_t built() const;
  int32_t stepped() const { return stepped_; }

 private:
  struct State;
  Engine* engine_ = nullptr;
  std::unique_ptr<State> state_;
  int32_t stepped_ = 0;
};

}  // namespace platform
