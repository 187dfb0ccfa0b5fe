// Chase cameras for the driven vehicle. They move their own node after each frame (lateUpdate),
// once the vehicle has moved; they need no Camera component.
//
// VIEWS
//   `Switch` is the view: 0 follows the vehicle, k >= 1 glides to fixed viewpoint k, the entry
//   k - 1 of `cameraSwitchView`. On start the viewpoints are taken from the vehicle: entry i is
//   child i of the vehicle's second child (null where the vehicle has no such child); the array's
//   length is the editor's. Key C steps to the next view whose mount exists (back to 0 after the
//   last) without touching `rotationSmooth`; the UI operations CameraSwitch() (the same step)
//   and CameraSwitch(view) also set `rotationSmooth` (3.0 for view 2 of vehicle 0, else 1.4).
//   CameraSwitch(view) takes the number as given; a view outside 0..N, or one whose mount is
//   missing or gone, reaching the frame step is read as the follow view and `Switch` goes back
//   to 0, so the camera never stands frozen at a view that is not there.
//   Fixed viewpoint: the camera moves towards it at 5.2 units per second and blends its
//   rotation towards the viewpoint's at `rotationSmooth` per second.
//   Key R reloads the current scene, from any view.
//
// FOLLOW VIEW
//   VehicleCamera: the yaw follows the vehicle's yaw + `yRotation` with critically damped
//   smoothing (time `smooth`); pitch is exactly `Angle` (positive looks down) and roll 0,
//   whatever the vehicle's pitch and roll. The camera stands `distance` behind the point
//   `height` above the vehicle, along its own backward direction, pulled in at once to where a
//   wall on a layer of `lineOfSightMask` blocks the line of sight.
//   VehicleCameraExcludePR: leaves the rotation to something else and only places the camera
//   the same way from the point `heightX` above the vehicle.
//
// DRIVEN VEHICLE
//   On start each camera listens to the switchboard (SwitchState): when the player takes the
//   wheel of a vehicle, `target` becomes that vehicle and its viewpoints are taken again, so one
//   scene camera follows whichever vehicle is driven; `Switch` stays as it was. Leaving a
//   vehicle keeps the target (the camera goes on looking at the parked vehicle until the next).
//
// Without a `target` the frame step does nothing (keys included).
#pragma once

#include <cstdint>
#include <vector>

#include "game/cameras/line_of_sight.h"
#include "game/world/switch_state.h"
#include "platform/core/event.h"
#include "platform/core/node.h"

class VehicleCameraBase : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> target;
  float smooth = 0.3f;
  float rotationSmooth = 1.4f;
  float distance = 5.0f;
  std::vector<platform::Ref<platform::Node>> cameraSwitchView;
  int32_t lineOfSightMask = 0;
  float yVelocity = 0, xVelocity = 0;
  int32_t Switch = 0;
  LineOfSight lineOfSight;

  void CameraSwitch();
  void CameraSwitch(int swi);
  // The distance the camera may stand from `origin` along `direction` (at most `distance`).
  float AdjustLineOfSight(const glm::vec3& origin, const glm::vec3& direction) const;

 protected:
  void start() override;
  void lateUpdate() override;
  void fieldsCommon(platform::FieldVisitor& v);
  void fillViewpoints();
  // Places (and for the plain camera turns) the camera in the follow view.
  virtual void follow(platform::Node& camera, const platform::Node& vehicle, float dt) = 0;
  // The vehicle number that picks the slower blend for view 2.
  virtual int32_t vehicleNumber() const { return 0; }
  // Stands the camera on the line from `origin` backwards along its current rotation.
  void standBehind(platform::Node& camera, const glm::vec3& origin) const;

 private:
  void updateRotationSmooth();
  int32_t nextView() const;  // the next view after `Switch` whose mount exists, else 0
  void handedOver(SwitchState::Handover what, platform::Node* vehicle);
  platform::Connection handover_;
};

class VehicleCamera final : public VehicleCameraBase {
  BD_TYPE(VehicleCamera)
 public:
  float height = 1.0f;
  float Angle = 20.0f;
  float yRotation = 0.0f;
  int32_t lvlNo = 0;
  int32_t vehicleNo = 0;

  void fields(platform::FieldVisitor& v) override;
  // Re-reads the vehicle number and lets go of the target; for vehicle 0 or level number 2 the
  // viewpoints are then taken again (from no vehicle: all null until a target is set).
  void SetTarget();

 protected:
  void awake() override;
  void start() override;
  void follow(platform::Node& camera, const platform::Node& vehicle, float dt) override;
  int32_t vehicleNumber() const override { return vehicleNo; }
};

class VehicleCameraExcludePR final : public VehicleCameraBase {
  BD_TYPE(VehicleCameraExcludePR)
 public:
  float heightX = 0.0f;
  void fields(platform::FieldVisitor& v) override;

 protected:
  void follow(platform::Node& camera, const platform::Node& vehicle, float dt) override;
};
