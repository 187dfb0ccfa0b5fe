// GTControlsPage: the CONTROLS screen of the menus, written from the controls table
// (platform/input/bindings.h) each time the screen shows: one row a line, what it does in
// `actionsText`, its keys in `keysText`, its pad buttons and sticks in `padText`. The table is
// also what the input devices and the focus navigation read, so the page cannot go stale.
// Main thread only.
#pragma once

#include "platform/core/node.h"
#include "platform/ui/ui.h"

class GTControlsPage final : public platform::Behaviour {
  BD_TYPE(GTControlsPage)
 public:
  platform::Ref<platform::Text> actionsText;
  platform::Ref<platform::Text> keysText;
  platform::Ref<platform::Text> padText;

  void fields(platform::FieldVisitor& v) override {
    v("actionsText", actionsText);
    v("keysText", keysText);
    v("padText", padText);
  }

 protected:
  void onEnable() override;
};
