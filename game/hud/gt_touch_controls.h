// GTTouchControls: shows the HUD's on-screen controls (STEER, GAS, BRAKE, WALK) to a player who
// plays by touch, and keeps them off the screen of one who plays with a keyboard or a pad.
//
// The setting "On-screen controls" (prefs key kKEYONSCREENCONTROLS, shown and switched on the
// SETTINGS screen): Auto (the default, 0) shows them once the screen was touched (SDL's finger
// events, through the input module's last device) and hides them again as soon as a key or
// a pad is used; On (1) always shows them, Off (2) never. The mouse is neither: it presses the
// controls while they show, and leaves them as they are.
//
// The behaviour sits on a node that stays active with the HUD (the Canvas) and sets each node of
// `controls` active or not as it is enabled and every frame (update runs at time scale 0 too,
// so a paused level follows). Only it switches those nodes; their parents (the HUD's walking
// kit, the driving UI) are switched by the HUD and the switchboard as before. A control shown
// in a frame is laid out, and can be pressed, from the next. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/node.h"

class GTTouchControls final : public platform::Behaviour {
  BD_TYPE(GTTouchControls)
 public:
  enum class Mode : int32_t { Auto = 0, On = 1, Off = 2 };
  static Mode mode();  // the stored setting; anything unknown reads as Auto
  static void setMode(Mode mode);
  static const char* modeName(Mode mode);  // "AUTO", "ON", "OFF"
  // Whether the controls show now, under `setting` and the device used last.
  static bool wanted(Mode setting);

  std::vector<platform::Ref<platform::Node>> controls;

  void fields(platform::FieldVisitor& v) override { v("controls", controls); }

 protected:
  // The setting is read as the node is enabled (it changes only in the menus).
  void onEnable() override;
  void update() override { apply(); }

 private:
  void apply();
  Mode mode_ = Mode::Auto;
};
