/*
 * Moves a camera node once per frame, either gliding it to a mount on the vehicle or handing over
 * to the subclass's follow step. The shared lateUpdate settles the view number first, so the mount
 * it then reads is known to exist. Both follow steps end in standBehind, which works from the
 * rotation the camera has at that moment. A hand-over swaps the target and refills the mounts,
 * while the view and the smoothing velocities carry on.
 */
#include "game/cameras/vehicle_camera.h"

#include <algorithm>

#include "game/cameras/camera_math.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace {
constexpr float kGlideSpeed = 5.2f;  // units per second towards a fixed viewpoint
constexpr const char* kVehicleNoKey = "VehicleNo";
}  // namespace

// ---- shared -------------------------------------------------------------------------------

void VehicleCameraBase::fieldsCommon(platform::FieldVisitor& v) {
  v("target", target);
  v("smooth", smooth);
  v("rotationSmooth", rotationSmooth);
  v("distance", distance);
  v("cameraSwitchView", cameraSwitchView);
  v("lineOfSightMask", lineOfSightMask);
  v("yVelocity", yVelocity);
  v("xVelocity", xVelocity);
  v("Switch", Switch);
}

// Overwrites each entry but never resizes the list, so mounts beyond its length are ignored, and
// no vehicle or no second child leaves it all null.
void VehicleCameraBase::fillViewpoints() {
  const platform::Node* vehicle = target.get();
  const platform::Node* mounts = vehicle ? vehicle->child(1) : nullptr;
  for (size_t i = 0; i < cameraSwitchView.size(); ++i) cameraSwitchView[i] = mounts ? mounts->child(i) : nullptr;
}

void VehicleCameraBase::start() {
  fillViewpoints();
  if (auto* sw = SwitchState::instance.get()) handover_ = sw->onHandover.connect(this, &VehicleCameraBase::handedOver);
}

void VehicleCameraBase::handedOver(SwitchState::Handover what, platform::Node* vehicle) {
  if (what != SwitchState::Handover::EnterVehicle || !vehicle) return;
  target = vehicle;
  fillViewpoints();
}

void VehicleCameraBase::updateRotationSmooth() {
  rotationSmooth = (Switch == 2 && vehicleNumber() == 0) ? 3.0f : 1.4f;
}

// With three entries and the second null, view 1 steps to 3, and from 3 the loop has nothing left
// and gives 0. A negative view counts as 0, which keeps the index in range.
int32_t VehicleCameraBase::nextView() const {
  const auto views = static_cast<int32_t>(cameraSwitchView.size());
  for (int32_t k = std::max(Switch, 0) + 1; k <= views; ++k)
    if (cameraSwitchView[static_cast<size_t>(k - 1)]) return k;
  return 0;
}

void VehicleCameraBase::CameraSwitch() {
  Switch = nextView();
  updateRotationSmooth();
}

void VehicleCameraBase::CameraSwitch(int swi) {
  Switch = swi;
  updateRotationSmooth();
}

float VehicleCameraBase::AdjustLineOfSight(const glm::vec3& origin, const glm::vec3& direction) const {
  return lineOfSight.clearDistance(origin, direction, distance, lineOfSightMask);
}

// The caller must set the rotation first, since the backward direction is read from it.
void VehicleCameraBase::standBehind(platform::Node& camera, const glm::vec3& origin) const {
  const glm::vec3 back = camera.rotation() * glm::vec3(0, 0, -1);
  camera.setPosition(origin + back * AdjustLineOfSight(origin, back));
}

void VehicleCameraBase::lateUpdate() {
  const platform::Node* vehicle = target.get();
  platform::Node* camera = node();
  if (!vehicle || !camera) return;
  if (platform::Input::getKeyDown("r")) {
    if (auto* scene = platform::SceneManager::activeScene()) platform::SceneManager::loadScene(scene->name());
  }
  const auto views = static_cast<int32_t>(cameraSwitchView.size());
  if (platform::Input::getKeyDown("c")) Switch = nextView();
  // A view outside the list, or one whose mount the vehicle lacks, is the follow view.
  if (Switch < 0 || Switch > views || (Switch != 0 && !cameraSwitchView[static_cast<size_t>(Switch - 1)])) Switch = 0;
  const auto dt = static_cast<float>(platform::Time::deltaTime());
  if (Switch != 0) {
    const platform::Node* view = cameraSwitchView[static_cast<size_t>(Switch - 1)].get();
    camera->setPosition(camera_math::moveTowards(camera->position(), view->position(), dt * kGlideSpeed));
    // The blend is a share of the remaining turn: 0.028 for a 0.02 s frame at 1.4. The clamp in
    // blendRotation keeps a long frame from overshooting.
    camera->setRotation(camera_math::blendRotation(camera->rotation(), view->rotation(), dt * rotationSmooth));
    return;
  }
  follow(*camera, *vehicle, dt);
}

// ---- VehicleCamera ------------------------------------------------------------------------

void VehicleCamera::fields(platform::FieldVisitor& v) {
  fieldsCommon(v);
  v("height", height);
  v("Angle", Angle);
  v("yRotation", yRotation);
  v("lvlNo", lvlNo);
  v("vehicleNo", vehicleNo);
}

void VehicleCamera::awake() { vehicleNo = platform::PlayerPrefs::GetInt(kVehicleNoKey, 0); }

void VehicleCamera::start() {
  vehicleNo = platform::PlayerPrefs::GetInt(kVehicleNoKey, 0);
  // This override replaces the base start, so without this call there would be no mounts and no
  // hand-over connection.
  VehicleCameraBase::start();
}

// In the other cases the old mounts stay listed, unused while lateUpdate returns early for want of
// a target, until a hand-over refills them.
void VehicleCamera::SetTarget() {
  vehicleNo = platform::PlayerPrefs::GetInt(kVehicleNoKey, 0);
  target.reset();
  if (vehicleNo == 0 || lvlNo == 2) fillViewpoints();
}

void VehicleCamera::follow(platform::Node& camera, const platform::Node& vehicle, float dt) {
  const glm::vec3 own = camera.eulerAngles();
  const glm::vec3 theirs = vehicle.eulerAngles();
  // The sum needs no wrapping: from yaw 10 towards 350 + 30 = 380, the smoother turns +10, not
  // 370.
  const float yaw = camera_math::smoothDampAngle(own.y, theirs.y + yRotation, yVelocity, smooth, dt);
  // The pitch smoother runs only to keep its velocity going; the pitch itself stays fixed.
  camera_math::smoothDampAngle(own.x, theirs.x + Angle, xVelocity, smooth, dt);
  camera.setEulerAngles({Angle, yaw, 0.0f});
  // With Angle 20, distance 5 and a clear view, the camera ends about 4.7 behind and 1.7 above
  // this point.
  standBehind(camera, vehicle.position() + glm::vec3(0, height, 0));
}

// ---- VehicleCameraExcludePR ---------------------------------------------------------------

void VehicleCameraExcludePR::fields(platform::FieldVisitor& v) {
  fieldsCommon(v);
  v("heightX", heightX);
}

// The offset is along the world's up, so a rolling vehicle does not swing the point sideways.
void VehicleCameraExcludePR::follow(platform::Node& camera, const platform::Node& vehicle, float) {
  standBehind(camera, vehicle.position() + glm::vec3(0, heightX, 0));
}
