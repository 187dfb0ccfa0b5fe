// The small behaviours on the Gameplay scene's dialog screens. Each relays its buttons to a
// static event of its own class; raising an event without subscribers does nothing.
//
// - GTObjectiveControl: shows the current level's objective; OKButtonClick(0) (the pre-play
//   screen) raises OnOKClicked, any other argument (the re-view screen) resumes play at time
//   scale 1, hides its own screen and raises OnReviewClosed (the HUD ends the level's pause).
// - GTRateUS: ButtonClick(button) raises OnBtnClicked with the pressed button's node; the HUD
//   reads its tag ("0" not now, "1" rate).
// - GTLevelComplete: on every enable it credits `rewardOnLevelComplete` to the stored cash and
//   fills every "{##}" in its description the first time (later showings find none).
// - GTLevelFail, GTPause: ButtonClick(button) raises OnBtnClicked.
//
// The node passed to a handler is valid during that call only. Main thread only.
#pragma once

#include <cstdint>

#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class GTObjectiveControl final : public platform::Behaviour {
  BD_TYPE(GTObjectiveControl)
 public:
  static inline platform::Event<> OnOKClicked;
  static inline platform::Event<> OnReviewClosed;

  platform::Ref<platform::Text> _ObjectiveTxt;

  void fields(platform::FieldVisitor& v) override { v("_ObjectiveTxt", _ObjectiveTxt); }
  void OKButtonClick(int32_t i);

 protected:
  void start() override;
};

class GTRateUS final : public platform::Behaviour {
  BD_TYPE(GTRateUS)
 public:
  static inline platform::Event<platform::Node*> OnBtnClicked;
  void ButtonClick(platform::Node* button) { OnBtnClicked.raise(button); }
};

class GTLevelComplete final : public platform::Behaviour {
  BD_TYPE(GTLevelComplete)
 public:
  static inline platform::Event<platform::Node*> OnBtnClicked;

  platform::Ref<platform::Text> descriptionText;
  int32_t rewardOnLevelComplete = 100;

  void fields(platform::FieldVisitor& v) override {
    v("descriptionText", descriptionText);
    v("rewardOnLevelComplete", rewardOnLevelComplete);
  }
  void ButtonClick(platform::Node* button) { OnBtnClicked.raise(button); }

 protected:
  void onEnable() override;
};

class GTLevelFail final : public platform::Behaviour {
  BD_TYPE(GTLevelFail)
 public:
  static inline platform::Event<platform::Node*> OnBtnClicked;
  void ButtonClick(platform::Node* button) { OnBtnClicked.raise(button); }
};

class GTPause final : public platform::Behaviour {
  BD_TYPE(GTPause)
 public:
  static inline platform::Event<platform::Node*> OnBtnClicked;
  void ButtonClick(platform::Node* button) { OnBtnClicked.raise(button); }
};
