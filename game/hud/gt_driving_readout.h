// GTDrivingReadout: the driving UI's speedometer and gear, and the line that says a vehicle
// was put back on the road.
//
// Each frame, while the player is at the wheel (SwitchState::drivenVehicle), `speedText`
// shows the speed in whole km/h ("42 km/h", backwards as well: a speedometer has no sign) and
// `gearText` the gear lever ("D", "N", "R"). Their Text is written only when what it shows
// changes; both strings are short enough to live inside std::string, so a running frame
// allocates nothing.
//
// `keysText` is the controls hint: it shows `padKeys` while the device used last is a gamepad
// (platform::Input::lastDevice) and, otherwise, the text the scene gave it (the keyboard's keys).
//
// On VehicleRecovery::onRecovered `notice` is shown with VehicleRecovery::message(reason) for
// `noticeSeconds` of real time (the clock may stand at time scale 0 behind a dialog), then
// hidden. Missing nodes skip their part. Main thread only.
#pragma once

#include <string>

#include "game/world/vehicle_recovery.h"
#include "platform/core/event.h"
#include "platform/core/node.h"

class GTDrivingReadout final : public platform::Behaviour {
  BD_TYPE(GTDrivingReadout)
 public:
  platform::Ref<platform::Node> speedText;  // a node with a Text
  platform::Ref<platform::Node> gearText;
  platform::Ref<platform::Node> notice;     // a node with a Text, inactive until a recovery
  float noticeSeconds = 3.0f;
  platform::Ref<platform::Node> keysText;   // a node with a Text
  std::string padKeys = "LEFT STICK: DRIVE AND STEER   RT/LT: GAS/BRAKE   A: BRAKE   Y: CAMERA   BACK: RESET";

  void fields(platform::FieldVisitor& v) override {
    v("speedText", speedText);
    v("gearText", gearText);
    v("notice", notice);
    v("noticeSeconds", noticeSeconds);
    v("keysText", keysText);
    v("padKeys", padKeys);
  }

 protected:
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void VehicleRecovery_onRecovered(VehicleRecovery::Reason reason);
  platform::Connection recovered_;
  double noticeUntil_ = -1;  // unscaled time the notice goes, -1 while none shows
  std::string keyboardKeys_;  // keysText's text as the scene gave it
};
