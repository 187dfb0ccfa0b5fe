// GTConsentDialog: asks the player once, on the first start, whether ads may be personalised
// and analytics sent (sdk/consent.h), on a screen of the menus in the game's own style.
//
// On the Menus node; `_consentScreen` is the dialog: a bar along the foot of the menus that
// covers none of their buttons, so the menus stay usable (by pointer, keys or a script) while
// the question waits, and the focus starts on the menu, not on the bar. It is shown at start
// while the consent is still unknown, and its two buttons (tag "1" allow, "2" decline) call `answer`, which stores
// the choice and the game's child-directed setting (`childDirected`, false for Bus Duty) and
// hides the dialog. Once answered it never shows again; the answer lives in the prefs store.
// Main thread only.
#pragma once

#include "platform/core/node.h"

class GTConsentDialog final : public platform::Behaviour {
  BD_TYPE(GTConsentDialog)
 public:
  platform::Ref<platform::Node> _consentScreen;
  bool childDirected = false;

  void fields(platform::FieldVisitor& v) override {
    v("_consentScreen", _consentScreen);
    v("childDirected", childDirected);
  }

  void answer(platform::Node* button);

 protected:
  void start() override;
};
