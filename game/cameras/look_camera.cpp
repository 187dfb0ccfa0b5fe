/*
 * Turns stick and mouse input into the rotation of a camera rig. InputControl samples the axes in
 * fixedUpdate and leaves the result in lookX and lookY; SmoothMouseLook reads them in update, adds
 * them to its running yaw and pitch, limits those and turns the node. The angles are offsets from
 * originalRotation, which start() sets from the parent and SetCameraFirstLook() resets from the
 * followed character. Frames between two fixed steps reuse the last sample.
 */
#include "game/cameras/look_camera.h"

#include <algorithm>
#include <cmath>

#include "game/cameras/camera_math.h"
#include "game/cameras/follow_cameras.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"

namespace {
// 1 at 60 frames per second and 2 at 30, so per-frame amounts add up to the same turn per second.
float frameRateFactor() { return static_cast<float>(platform::Time::smoothDeltaTime()) * 60.0f; }
}  // namespace

// ---- InputControl -------------------------------------------------------------------------

void InputControl::fields(platform::FieldVisitor& v) {
  v("deadzone", deadzone);
  v("lookStringX", lookStringX);
  v("lookStringY", lookStringY);
  v("mobileInput", mobileInput);
  v("accelerationInputF", accelerationInputF);
  v("accelerationSpeedSmoothF", accelerationSpeedSmoothF);
  v("accelerationValueBASIC", accelerationValueBASIC);
}

void InputControl::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("lookInput", lookInput);
  v("lookX", lookX);
  v("lookY", lookY);
}

float InputControl::AccelerateInput(float input) const {
  // The factor cancels out; a zero factor would make it 0 / 0, so it then counts as 1.
  const float f = accelerationInputF != 0.0f ? accelerationInputF : 1.0f;
  // Squares the input but keeps its sign, for fine control near the centre: 0.5 gives 0.25 and
  // -0.5 gives -0.25, before the speed and frame factors.
  return (input / f) * (std::abs(input) * f) * accelerationSpeedSmoothF * frameRateFactor();
}

float InputControl::basicValue(float value) const { return accelerationValueBASIC * value * frameRateFactor() * 10.0f; }

glm::vec2 InputControl::applyDeadzone(glm::vec2 v) const {
  const float length = glm::length(v);
  // The zero test matters when deadzone is 0: a resting stick would otherwise be divided by its
  // own zero length.
  if (length < deadzone || length == 0.0f) return {0.0f, 0.0f};
  // A dead zone of 1 or more leaves nothing to rescale into.
  if (deadzone >= 1.0f) return {0.0f, 0.0f};
  // Rescales so that output starts from 0 at the edge instead of jumping: with a dead zone of 0.2,
  // length 0.6 becomes 0.4 / 0.8 = 0.5 and length 1 stays 1.
  return v / length * ((length - deadzone) / (1.0f - deadzone));
}

void InputControl::fixedUpdate() {
  const float stickX = platform::Input::getAxis(lookStringX);
  const float stickY = platform::Input::getAxis(lookStringY);
  // The dead zone is measured on the accelerated values, so it covers more stick travel than its
  // number suggests: at speed and frame factors of 1, a push of 0.5 on one axis counts as 0.25.
  lookInput = applyDeadzone({AccelerateInput(stickX), AccelerateInput(stickY)});
  if (mobileInput) {
    // The linear part skips the dead zone, so a small push still turns the view.
    lookX = lookInput.x + basicValue(stickX);
    lookY = lookInput.y + basicValue(stickY);
  } else {
    lookX = platform::Input::getAxis("Mouse X") + lookInput.x;
    lookY = platform::Input::getAxis("Mouse Y") + lookInput.y;
  }
}

// ---- SmoothMouseLook ----------------------------------------------------------------------

void SmoothMouseLook::fields(platform::FieldVisitor& v) {
  v("playerObj", playerObj);
  v("sensitivity", sensitivity);
  v("minimumX", minimumX);
  v("maximumX", maximumX);
  v("minimumY", minimumY);
  v("maximumY", maximumY);
  v("smoothSpeed", smoothSpeed);
  v("dzAiming", dzAiming);
  v("invertVerticalLook", invertVerticalLook);
  v("thirdPerson", thirdPerson);
  v("tpIdleCamRotate", tpIdleCamRotate);
}

void SmoothMouseLook::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("sensitivityAmt", sensitivityAmt);
  v("rotationX", rotationX);
  v("rotationY", rotationY);
  v("inputY", inputY);
  v("horizontalDelta", horizontalDelta);
  v("recoilX", recoilX);
  v("recoilY", recoilY);
}

float SmoothMouseLook::ClampAngle(float angle, float min, float max) { return camera_math::clampAngle(angle, min, max); }

// Takes the pitch from the parent and the yaw from the caller, and drops any roll so the horizon
// starts level.
glm::quat SmoothMouseLook::baseRotation(float yaw) const {
  const platform::Node* parent = node()->parent();
  const float pitch = parent ? parent->eulerAngles().x : 0.0f;
  return platform::eulerToQuat({pitch, yaw, 0.0f});
}

void SmoothMouseLook::start() {
  InputComponent = getComponent<InputControl>();
  // The look camera alone turns the rig: a body on it must not spin it.
  if (auto* body = getComponent<platform::Rigidbody>())
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
  myTransform = node();
  const platform::Node* parent = node()->parent();
  originalRotation = baseRotation(parent ? parent->eulerAngles().y : 0.0f);
  // update() scales by this copy, not by the sensitivity field itself.
  sensitivityAmt = sensitivity;
}

void SmoothMouseLook::SetCameraFirstLook() {
  const auto* follow = getComponent<smoothFollowPosition>();
  const platform::Node* character = follow ? follow->target.get() : nullptr;
  // Only the base changes here; the node itself turns in the next update() that reaches the
  // rotation step.
  originalRotation = baseRotation(character ? character->eulerAngles().y : 0.0f);
}

void SmoothMouseLook::update() {
  const double timeScale = platform::Time::timeScale();
  const double smoothDt = platform::Time::smoothDeltaTime();
  // While paused the cursor is released and the angles stay as they are. Returning here also
  // protects the division by timeScale further down.
  if (timeScale <= 0 || smoothDt <= 0) {
    platform::Input::setCursorLocked(false);
    platform::Input::setCursorVisible(true);
    return;
  }
  const InputControl* input = InputComponent.get();
  const float lookX = input ? input->lookX : 0.0f;
  const float lookY = input ? input->lookY : 0.0f;
  const float k = sensitivityAmt * static_cast<float>(timeScale);
  const float previousYaw = rotationX;
  if (!dzAiming) {
    rotationX += lookX * k;
    rotationY += invertVerticalLook ? -lookY * k : lookY * k;
  }
  // Folding moves the recoil into the running angle and clears it, so their sum is unchanged until
  // the clamp below limits it.
  if (recoilY > maximumY - lookY * k) {
    rotationY += recoilY;
    recoilY = 0;
  }
  if (recoilX > maximumX - lookX * k) {
    rotationX += recoilX;
    recoilX = 0;
  }
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  // The limits shift by the recoil so that the sum stays in range: with a maximum of 60 and a
  // recoil of 5, rotationY stops at 55.
  rotationY = ClampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);
  inputY = rotationY + recoilY;
  xQuaternion = glm::angleAxis(glm::radians(rotationX + recoilX), glm::vec3(0, 1, 0));
  // The axis is -X so that a positive angle raises the view.
  yQuaternion = glm::angleAxis(glm::radians(rotationY + recoilY), glm::vec3(-1, 0, 0));
  // Taken as the shortest turn because the clamp can wrap the yaw: with limits of -360..360, going
  // from 358 to 365 stores 5, and the delta is still 7, not -353.
  horizontalDelta = camera_math::deltaAngle(previousYaw, rotationX);
  // In third person the angles above are kept up to date, but the node is not turned here.
  if (thirdPerson) return;

  platform::Node& rig = *node();
  // Yaw is applied before pitch, so pitch tilts about the already turned sideways axis.
  const glm::quat wanted = originalRotation * xQuaternion * yQuaternion;
  if (platform::Time::time() > playerMovedTime + 0.1) {
    // smoothSpeed is the share of the remaining turn made per 1/60 s: at timeScale 1, 0.35 stays
    // 0.35 at 60 frames per second and becomes 0.7 at 30. The clamp stops slerp from going past
    // the goal.
    const float t = std::clamp(smoothSpeed * static_cast<float>(smoothDt) * 60.0f / static_cast<float>(timeScale),
                               0.0f, 1.0f);
    rig.setRotation(glm::slerp(rig.rotation(), wanted, t));
  } else {
    // For 0.1 s after playerMovedTime the rig takes the rotation at once, without smoothing.
    rig.setRotation(wanted);
  }
  const glm::vec3 e = rig.eulerAngles();
  // Slerp between two level views can pass through a tilted one, so the roll is removed each
  // frame.
  rig.setEulerAngles({e.x, e.y, 0.0f});
}
