// The on-foot look camera: two behaviours on the third-person rig (with smoothFollowPosition).
//
// InputControl (each physics step) turns the on-screen look stick (axes `lookStringX`,
// `lookStringY`) into `lookX`, `lookY`. Each stick axis goes through an acceleration curve that
// keeps the sign, gain x (smoothed frame time x 60) x v x |v|, so small deflections turn slowly;
// then a radial dead zone: a vector shorter than `deadzone` is 0, a longer one is rescaled so
// the edge of the zone is 0 and full deflection 1. With the mouse (`mobileInput` false) the raw
// "Mouse X"/"Mouse Y" movement is added to that; in touch mode a raw stick term (10 x stick at
// 60 frames per second) is added outside the dead zone, so any deflection turns.
//
// SmoothMouseLook (each frame) accumulates the look values into yaw `rotationX` and pitch
// `rotationY` (positive looks up), `sensitivityAmt` x time scale degrees per unit, clamps them
// (clampAngle: the yaw wraps at a full turn with the default limits, the pitch stops at
// +-85), and turns the node towards `originalRotation` x yaw x pitch by a spherical blend of
// `smoothSpeed` x (smoothed frame time x 60) / time scale per frame, so the blend runs at the
// real-time rate whatever the time scale. Roll is always removed. At time scale 0 (or a zero
// smoothed frame time) it frees and shows the cursor and leaves the camera alone.
// SetCameraFirstLook() bases the view on the followed character's heading (the level flow
// calls it once the character is placed); the accumulated angles stay.
#pragma once

#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "platform/core/node.h"

class InputControl final : public platform::Behaviour {
  BD_TYPE(InputControl)
 public:
  static inline platform::Ref<InputControl> instance;  // the latest created

  float deadzone = 0.2f;
  glm::vec2 lookInput{0.0f, 0.0f};
  float lookX = 0, lookY = 0;
  std::string lookStringX = "Joystick Look X";
  std::string lookStringY = "Joystick Look Y";
  bool mobileInput = false;
  float accelerationInputF = 8.0f;
  float accelerationSpeedSmoothF = 1.0f;
  float accelerationValueBASIC = 1.0f;

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;
  float AccelerateInput(float input) const;
  float basicValue(float value) const;
  // The dead zone applied to an accelerated stick vector.
  glm::vec2 applyDeadzone(glm::vec2 v) const;

 protected:
  void awake() override { instance = this; }
  void fixedUpdate() override;
};

class SmoothMouseLook final : public platform::Behaviour {
  BD_TYPE(SmoothMouseLook)
 public:
  platform::Ref<InputControl> InputComponent;
  platform::Ref<platform::Node> playerObj;
  float sensitivity = 4.0f;
  float sensitivityAmt = 4.0f;
  float minimumX = -360.0f, maximumX = 360.0f;
  float minimumY = -85.0f, maximumY = 85.0f;
  float rotationX = 0, rotationY = 0;
  glm::quat xQuaternion{1, 0, 0, 0}, yQuaternion{1, 0, 0, 0};
  float inputY = 0;
  float horizontalDelta = 0;
  float smoothSpeed = 0.35f;
  float playerMovedTime = 0;
  glm::quat originalRotation{1, 0, 0, 0};
  platform::Ref<platform::Node> myTransform;
  float recoilX = 0, recoilY = 0;
  bool dzAiming = false;
  bool invertVerticalLook = false;
  bool thirdPerson = false;
  bool tpIdleCamRotate = false;

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;
  void SetCameraFirstLook();
  static float ClampAngle(float angle, float min, float max);

 protected:
  void start() override;
  void update() override;

 private:
  // Euler (parent's world pitch, `yaw`, 0) as a rotation; no parent counts as level.
  glm::quat baseRotation(float yaw) const;
};
