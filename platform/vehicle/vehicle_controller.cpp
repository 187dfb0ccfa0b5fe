// VehicleController: its fields, the checks a scene load runs on them, entering and leaving,
// and the vehicle's own cameras. The driving itself is the module's (vehicle_module.cpp).
#include "platform/vehicle/vehicle.h"

#include "platform/physics/colliders.h"

namespace platform {

VehicleController::VehicleController() {
  if (auto* m = Engine::currentModule<VehicleModule>()) m->track(*this);
}

// The one list of stored settings: inspect() runs it first and then appends the live state.
void VehicleController::fields(FieldVisitor& v) {
  v("mass", mass);
  v("centerOfMass", centerOfMass);
  v("wheels", wheels);
  v("wheelRadius", wheelRadius);
  v("suspension", suspension);
  v("frictionSlip", frictionSlip);
  v("rollInfluence", rollInfluence);
  v("maxMotorTorque", maxMotorTorque);
  v("maxBrakeTorque", maxBrakeTorque);
  v("handBrakeTorque", handBrakeTorque);
  v("maxSteerAngle", maxSteerAngle);
  v("highSpeedSteerAngle", highSpeedSteerAngle);
  v("steerRate", steerRate);
  v("topSpeed", topSpeed);
  v("reverseSpeed", reverseSpeed);
  v("drag", drag);
  v("rollingResistance", rollingResistance);
  v("engineBraking", engineBraking);
  v("shiftDelay", shiftDelay);
  v("cameras", cameras);
  v("currentCameraIndex", currentCameraIndex);
}

// Live state goes to the visitor as local copies, so whatever it does with them, the running
// vehicle keeps its own values.
void VehicleController::inspect(FieldVisitor& v) {
  fields(v);
  bool entered = entered_, handBrake = handBrake_;
  float speed = speedKmh_, throttle = throttle_, brake = brake_, steering = steering_;
  std::string gear = gearName(gear_);
  v("isEntered", entered);
  v("gear", gear);
  v("handBrakeEngaged", handBrake);
  v("speedKmh", speed);
  v("throttle", throttle);
  v("brake", brake);
  v("steering", steering);
}

// Gives the first failure found, or an empty string when every test passes. Tests written as !(x >
// 0) refuse zero and NaN as well as negatives; wheelRadius and topSpeed are later divided by.
std::string VehicleController::check() const {
  // Zero passes: the module copies mass to the Rigidbody only when it is above zero, so zero keeps
  // the body's own.
  if (mass < 0) return "mass: must not be negative";
  if (wheels.empty()) return "wheels: a vehicle needs at least one wheel";
  if (!(wheelRadius > 0)) return "wheelRadius: must be positive";
  const VehicleSuspension& s = suspension;
  if (!(s.restLength > 0)) return "suspension.restLength: must be positive";
  if (!(s.stiffness > 0)) return "suspension.stiffness: must be positive";
  if (s.compressionDamping < 0 || s.relaxationDamping < 0) return "suspension: damping must not be negative";
  // Zero maxForce asks build() for a limit of four times the weight, shared among the wheels: 1000
  // kg on 4 wheels gives 9810 N each.
  if (s.travel < 0 || s.maxForce < 0) return "suspension: travel and maxForce must not be negative";
  if (frictionSlip < 0) return "frictionSlip: must not be negative";
  if (rollInfluence < 0 || rollInfluence > 1) return "rollInfluence: must lie in 0..1";
  if (maxMotorTorque < 0 || maxBrakeTorque < 0 || handBrakeTorque < 0) return "torques: must not be negative";
  if (maxSteerAngle < 0 || maxSteerAngle >= 90 || highSpeedSteerAngle < 0 || highSpeedSteerAngle >= 90)
    return "maxSteerAngle: steer angles must lie in 0..90 degrees";
  if (!(steerRate > 0)) return "steerRate: must be positive";
  if (!(topSpeed > 0) || !(reverseSpeed > 0)) return "topSpeed: top and reverse speeds must be positive";
  if (drag < 0 || rollingResistance < 0 || engineBraking < 0)
    return "drag: drag, rolling resistance and engine braking must not be negative";
  if (shiftDelay < 0) return "shiftDelay: must not be negative";
  if (!cameras.empty() && (currentCameraIndex < 0 || currentCameraIndex >= static_cast<int32_t>(cameras.size())))
    return "currentCameraIndex: " + std::to_string(currentCameraIndex) + " is outside the " +
           std::to_string(cameras.size()) + " cameras";
  return "";
}

// Sets every camera and not just the newly chosen one, so the previous one goes off. Null entries
// are skipped.
void VehicleController::showCameras() {
  // An index outside the list (set by code) shows none rather than some other camera.
  for (size_t i = 0; i < cameras.size(); ++i)
    if (Node* camera = cameras[i].get()) camera->setActive(entered_ && static_cast<int32_t>(i) == currentCameraIndex);
}

void VehicleController::EnterVehicle() {
  entered_ = true;
  showCameras();
}

// Leaves the vehicle parked: with nobody in and the hand brake on, the module's step holds every
// wheel. Neutral lets the next driver pick a direction without waiting for shiftDelay, unless the
// vehicle is rolling the other way.
void VehicleController::ExitVehicle() {
  entered_ = false;
  gear_ = Gear::Neutral;
  standing_ = 0;
  handBrake_ = true;
  throttle_ = brake_ = steering_ = 0;
  showCameras();
}

const char* VehicleController::gearName(Gear gear) {
  switch (gear) {
    case Gear::Drive: return "D";
    case Gear::Reverse: return "R";
    case Gear::Neutral: break;
  }
  return "N";
}

// Moves the vehicle and stops it dead, keeping its gear and hand brake. halt() then clears the
// Bullet body's own velocities, spin included, and resets the wheels and springs, so no old motion
// carries over to the new place.
void VehicleController::placeAt(const glm::vec3& position, const glm::quat& rotation) {
  Node* n = node();
  n->setPosition(position);
  n->setRotation(rotation);
  throttle_ = brake_ = steering_ = 0;
  speedKmh_ = 0;
  standing_ = 0;
  if (auto* rb = getComponent<Rigidbody>()) rb->setVelocity(glm::vec3(0.0f));
  if (auto* m = Engine::currentModule<VehicleModule>()) m->halt(*this);
}

void VehicleController::ChangeCamera() {
  if (cameras.empty()) return;
  const auto count = static_cast<int32_t>(cameras.size());
  // With 3 cameras the index goes 0, 1, 2, 0. A negative one restarts at 0, and one too large
  // wraps back into the list: 7 becomes 8 % 3 = 2.
  currentCameraIndex = currentCameraIndex < 0 ? 0 : (currentCameraIndex + 1) % count;
  // With nobody in, only the index moves; EnterVehicle shows the chosen camera later.
  if (entered_) showCameras();
}

}  // namespace platform
