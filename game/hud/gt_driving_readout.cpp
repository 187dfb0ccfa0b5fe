/*
 * Each update first retires an expired notice, then refreshes the controls hint, and writes speed
 * and gear only while the switchboard reports a driven vehicle, so those two labels otherwise keep
 * their last text. A recovery event fills the notice and sets its deadline, which update and
 * onDisable both clear.
 */
#include "game/hud/gt_driving_readout.h"

#include <cmath>
#include <cstdio>

#include "game/world/switch_state.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace {
void show(const platform::Ref<platform::Node>& node, const char* text) {
  auto* label = node ? node->getComponent<platform::Text>() : nullptr;
  if (label && label->text != text) label->text = text;
}
}  // namespace

void GTDrivingReadout::start() {
  // Captured before update can overwrite the label with padKeys; this copy is what brings the
  // keyboard hint back.
  if (auto* label = keysText ? keysText->getComponent<platform::Text>() : nullptr) keyboardKeys_ = label->text;
}

void GTDrivingReadout::onEnable() {
  recovered_ = VehicleRecovery::onRecovered.connect(this, &GTDrivingReadout::VehicleRecovery_onRecovered);
}

void GTDrivingReadout::onDisable() {
  recovered_.disconnect();
  if (auto* n = notice.get()) n->setActive(false);
  noticeUntil_ = -1;
}

void GTDrivingReadout::VehicleRecovery_onRecovered(VehicleRecovery::Reason reason) {
  auto* n = notice.get();
  if (!n) return;
  show(notice, VehicleRecovery::message(reason));
  n->setActive(true);
  // A further recovery moves the deadline: with 3 seconds, one at 10.0 ends at 13.0, and another
  // at 12.0 makes that 15.0.
  noticeUntil_ = platform::Time::unscaledTime() + noticeSeconds;
}

void GTDrivingReadout::update() {
  if (noticeUntil_ >= 0 && platform::Time::unscaledTime() >= noticeUntil_) {
    if (auto* n = notice.get()) n->setActive(false);
    noticeUntil_ = -1;
  }
  const bool pad = platform::Input::lastDevice() == platform::InputModule::Device::Gamepad;
  show(keysText, pad ? padKeys.c_str() : keyboardKeys_.c_str());
  auto* board = SwitchState::instance.get();
  auto* vehicle = board ? board->drivenVehicle() : nullptr;
  if (!vehicle) return;
  char speed[16];
  // The magnitude is rounded to the nearest whole number, so -41.6 reads "42 km/h".
  std::snprintf(speed, sizeof speed, "%d km/h", static_cast<int>(std::lround(std::abs(vehicle->speedKmh()))));
  show(speedText, speed);
  show(gearText, platform::VehicleController::gearName(vehicle->gear()));
}
