// CrossPromoIconScreen: puts the cross-promotion icon on the screen it sits on. While its node
// is active the live icon widget (CrossPromoClientController::Instance(), which keeps its node
// across scene loads) is placed and sized by the model of `screen` (0 main menu, 1 loading,
// 2 gameplay, 3 vehicle selection) and shown; when the node goes inactive the icon is hidden.
// An icon the player hid with its hide button comes back `hiddenIntervalSeconds` (scaled) after
// a screen showing it opens; a value of 0 or below keeps it hidden. Without a live widget
// nothing happens. The placing waits one frame after the screen opens (the widget hides itself
// when it starts). On the gameplay screen the icon's buttons are left to the pointer (not
// focusable), as the HUD's are; elsewhere the keyboard and pad reach them. Main thread only.
#pragma once

#include <cstdint>

#include "platform/core/node.h"

class CrossPromoIconScreen final : public platform::Behaviour {
  BD_TYPE(CrossPromoIconScreen)
 public:
  int32_t screen = 0;
  float hiddenIntervalSeconds = 30.0f;

  void fields(platform::FieldVisitor& v) override {
    v("screen", screen);
    v("hiddenIntervalSeconds", hiddenIntervalSeconds);
  }

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  platform::Routine placeNextFrame();
  platform::RoutineId placing_ = 0;
  platform::RoutineId showAgain_ = 0;
};
